// A test with the stand-in manager answering from a script and one task
// open on it, for the tests of the commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"

namespace plclink_test {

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

  std::unique_ptr<ManagerProcess> manager_;
  OpenRecord record_{};
  std::string log_path_;
  std::string script_path_;
};

}  // namespace plclink_test
