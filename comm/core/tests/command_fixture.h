// A test with the stand-in manager answering from a script and one task
// open on it, for the tests of the commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/sync.h"
#include "records/handles.h"
#include "records/shared_blocks.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"

namespace plclink_test {

// True when a thread other than the caller can take the task's mutex now,
// that is, when no command left it held.
inline bool task_mutex_free(int task) {
  bool free = false;
  std::thread other([&] {
    auto mutex = plclink::mutex_handles().get(plclink::task_block(task)->task_mutex);
    if (mutex && mutex->try_lock() == platform::WaitResult::signalled) {
      free = true;
      mutex->release();
    }
  });
  other.join();
  return free;
}

// A reply as the manager stores it: no start character and station, an
// unchecked check code and CR after the text.
inline std::string stored(const std::string& text) { return text + "**\r"; }

// One row of a command table: the call, the frame text and request kind
// the manager must get (no frame: nothing may reach it), the reply it is
// scripted to give, and the result the call must return.
struct FrameCase {
  std::string name;
  std::function<int(plclink::OpenRecord&)> call;
  std::string frame;
  std::uint32_t kind = plclink::REQ_TEXT;
  std::string reply;
  int result = 0;
};

class ScriptedManagerTest : public PlcLinkTest {
 protected:
  static constexpr int kManager = 71;  // COM3

  void SetUp() override {
    PlcLinkTest::SetUp();
    const auto dir = testsupport::make_temp_dir("manager");
    log_path_ = (dir / "requests.log").string();
    script_path_ = (dir / "replies.script").string();
  }
  void TearDown() override {
    if (record_.task_number != 0) close_task(record_);
  }

  // Starts the manager with `rules` and opens the task `record_` on it.
  void start(const std::vector<testsupport::ScriptRule>& rules) {
    testsupport::write_script(script_path_, rules);
    manager_ = ManagerProcess::start(kStandInManager, kManager, fast_manager_env(log_path_, script_path_));
    ASSERT_TRUE(manager_);
    ASSERT_EQ(open_task(record_, kManager, 0), 0);
  }

  // The text requests the manager served (open and close left out).
  std::vector<testsupport::LoggedRequest> frames() const {
    std::vector<testsupport::LoggedRequest> text;
    for (auto& request : testsupport::read_manager_log(log_path_)) {
      if (request.kind != plclink::REQ_OPEN && request.kind != plclink::REQ_CLOSE) {
        text.push_back(request);
      }
    }
    return text;
  }
  std::vector<std::string> frame_texts() const {
    std::vector<std::string> texts;
    for (const auto& request : frames()) texts.push_back(request.text);
    return texts;
  }

  // Starts the manager with one rule per row (each row's frame answered
  // with its reply) and runs the rows in order: each must return its
  // result, send its one frame (or none) and leave the task mutex free.
  void run_frame_cases(const std::vector<FrameCase>& cases) {
    std::vector<testsupport::ScriptRule> rules;
    for (const FrameCase& c : cases) {
      if (!c.frame.empty()) rules.push_back({std::to_string(c.kind), c.frame, c.reply, 0});
    }
    start(rules);
    for (const FrameCase& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t before = frames().size();
      EXPECT_EQ(c.call(record_), c.result);
      const auto sent = frames();
      if (c.frame.empty()) {
        EXPECT_EQ(sent.size(), before) << "nothing may be sent";
      } else if (sent.size() != before + 1) {
        ADD_FAILURE() << "frames sent: " << sent.size() - before;
      } else {
        EXPECT_EQ(sent.back().text, c.frame);
        EXPECT_EQ(sent.back().kind, c.kind);
      }
      EXPECT_TRUE(task_mutex_free(record_.task_number));
    }
  }

  std::unique_ptr<ManagerProcess> manager_;
  OpenRecord record_{};
  std::string log_path_;
  std::string script_path_;
};

}  // namespace plclink_test
