// A private world for the settings dialogs' tests: an install folder of
// the test's own (the settings file, the language resources and the core's
// message files), no COM port but those the test makes (pseudo-terminals),
// and the library's windows played by the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/param_dialog.h"
#include "dialogs/runel_dialog.h"
#include "dialogs/sub_dialog.h"
#include "dialogs/transfer_dialog.h"
#include "frame/settings_ui.h"
#include "platform/serial.h"
#include "plclink/records.h"

namespace commsetup_test {

// Plays the user: each parameter dialog shown takes the next act of the
// script (none left: Cancel); records the boxes and help files.
class ScriptedUi final : public commsetup::SettingsUi {
 public:
  using ParamAct = std::function<void(commsetup::ParamDialog&)>;
  std::deque<ParamAct> acts;
  std::function<void(commsetup::TransferDialog&)> on_transfer;
  std::function<void(commsetup::RunelStationDialog&)> on_runel;
  // Plays the dialogs a parameter dialog opens (none: Cancel), in order.
  std::deque<std::function<void(commsetup::SubDialog&)>> sub_acts;
  std::vector<int> shown_sub_dialogs;
  // Yes/No questions: the answers in order (none left: No).
  std::deque<bool> answers;
  std::vector<std::string> questions;  // "caption|text"
  std::vector<int> shown_dialogs;    // dialog ids, in order
  std::vector<int> shown_kinds;      // their kinds
  std::vector<std::string> warnings;  // captions and texts, "caption|text"
  std::vector<std::string> notices;
  std::vector<std::pair<std::filesystem::path, int>> helps;
  bool windows = true;

  bool can_show_dialogs() override { return windows; }
  std::optional<commsetup::WindowPlace> run_param_dialog(commsetup::ParamDialog& dialog,
                                                         commsetup::WindowId parent) override;
  int run_transfer_dialog(commsetup::TransferDialog& dialog) override;
  int run_runel_dialog(commsetup::RunelStationDialog& dialog, commsetup::WindowId parent) override;
  void warn(const std::string& caption, const std::string& text) override {
    warnings.push_back(caption + "|" + text);
  }
  void notify(const std::string& caption, const std::string& text) override {
    notices.push_back(caption + "|" + text);
  }
  void open_help_file(const std::filesystem::path& file, int context) override {
    helps.emplace_back(file, context);
  }
  void set_wait_cursor(bool) override {}
  int run_sub_dialog(commsetup::SubDialog& dialog) override;
  bool ask_yes_no(const std::string& caption, const std::string& text) override;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // COM n exists from now on (a pseudo-terminal).
  void make_usable(int com);
  // Writes the settings file (lines end in CR LF).
  void write_settings(const std::string& text);
  std::string settings_bytes() const;
  std::string value(const std::string& section, const std::string& key) const;
  std::filesystem::path settings_file() const;
  const std::filesystem::path& install_dir() const { return install_; }
  // The core's text of a result code (Japanese, as the records' language 0).
  std::string message_of(int code) const;

  ScriptedUi ui_;
  plclink::OpenRecord record_{};

 private:
  std::filesystem::path install_;
  std::map<int, platform::PseudoTerminal> ports_;
};

}  // namespace commsetup_test
