// Helpers of the command library's tests: a progress interface that
// records the windows the commands make and can play the user's cancel,
// and the stand-in manager with a task open on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plccmd/progress.h"
#include "plccmd/progress_ui.h"

namespace plccmd_test {

using plccmd::ProgressFields;
using plccmd::WindowId;

class RecordingProgressUi final : public plccmd::ProgressUi {
 public:
  struct Window {
    WindowId parent = 0;
    bool parent_enabled_at_creation = false;
    ProgressFields shown;             // as last shown
    std::vector<int> positions;       // every position shown, in order, without repeats
    int pumps = 0;
    bool open = true;
  };

  // Windows of the caller: id -> enabled. 0 is not a window.
  std::map<WindowId, bool> windows;
  WindowId active = 0;
  // The n-th pump of a progress window asks to stop (0: never).
  int cancel_at_pump = 0;
  // Called at each pump (after the frame it follows).
  std::function<void()> on_pump;

  std::vector<std::shared_ptr<Window>> made;

  WindowId dialog_parent(WindowId requested) override;
  WindowId window_owner(WindowId parent, WindowId task_window) override;
  bool is_enabled(WindowId window) override;
  void set_enabled(WindowId window, bool enabled) override;
  std::unique_ptr<plccmd::ProgressView> create_view(WindowId parent) override;
};

// Four characters a word, low byte first, as the PLC sends words.
std::string word_text(const std::vector<std::uint16_t>& words);
// A reply as the manager stores it: an unchecked check code and CR.
inline std::string stored(const std::string& text) { return text + "**\r"; }

// The stand-in manager with a task open on it and the recording progress
// interface in place.
class PlccmdTest : public plclink_test::ScriptedManagerTest {
 protected:
  void SetUp() override {
    ScriptedManagerTest::SetUp();
    plccmd::set_progress_ui(&ui_);
  }
  void TearDown() override {
    plccmd::set_progress_ui(nullptr);
    ScriptedManagerTest::TearDown();
  }

  // Sets the capability flags the status read keeps for a unit.
  void set_capabilities(int unit, std::uint8_t flags);
  // The task that holds the transaction lock of the manager (0: none).
  int lock_owner() const;

  RecordingProgressUi ui_;
};

}  // namespace plccmd_test
