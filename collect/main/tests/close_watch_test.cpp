// The close watch let go by its owner: it bounds what follows the close,
// however long that waits, and leaves its line in Message.log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "app/close_watch.h"
#include "log/message_log.h"
#include "testsupport/environment.h"

namespace tavro_test {
namespace {

TEST(CloseWatchTest, LetGoItEndsAProcessWhoseTeardownDoesNotEndAndLeavesItsLine) {
  const std::filesystem::path work = testsupport::make_temp_dir("watch");
  EXPECT_EXIT(
      {
        // A loaded machine may keep the owner from letting go before the
        // watch's time is up: the watch then acted for its owner (whose
        // end here ends nothing), and the let-go is tried again with more
        // time. Once let_go returns, whether the owner was called is known.
        for (std::chrono::milliseconds wait{50};; wait *= 2) {
          auto owner_called = std::make_shared<std::atomic<bool>>(false);
          tavro::CloseWatch watch;
          watch.start(
              std::chrono::steady_clock::now() + wait,
              {.last_words = nullptr, .end_now = [owner_called](int) { *owner_called = true; }});
          watch.let_go({work, {{"App Close[292:gave up]", 114}}});
          if (!*owner_called) break;
        }
        // A destructor that never returns.
        std::promise<void>().get_future().wait();
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = testsupport::read_file(tavro::message_log_path(work));
  EXPECT_EQ(log.substr(20, 22), "App Close[292:gave up]") << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[114]\r\n");
}

}  // namespace
}  // namespace tavro_test
