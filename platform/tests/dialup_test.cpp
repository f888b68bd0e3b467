// This system has no dial-up service: no entries, and every dial fails
// with a text that says so.
#include <gtest/gtest.h>

#include "platform/dialup.h"

TEST(DialUp, SystemServiceHasNoEntriesAndEveryDialFails) {
  platform::DialUp& service = platform::system_dial_up();
  EXPECT_TRUE(service.entries().empty());
  for (const char* entry : {"", "Office", "\x8e\x96\x96\xb1\x8f\x8a"}) {
    const platform::Status dialled = service.dial(entry);
    ASSERT_FALSE(dialled.ok()) << entry;
    EXPECT_EQ(dialled.error().message, platform::kNoDialUpText);
  }
  service.hang_up();  // nothing to hang up: no effect
}
