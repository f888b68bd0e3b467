// The close watch let go by its owner: it bounds what follows the close,
// however long that waits, and leaves its line in Message.log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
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
        tavro::CloseWatch watch;
        watch.start(std::chrono::steady_clock::now() + std::chrono::milliseconds(50),
                    {.last_words = nullptr, .end_now = [](int) {}});
        watch.let_go({work, {{"App Close[292:gave up]", 114}}});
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
