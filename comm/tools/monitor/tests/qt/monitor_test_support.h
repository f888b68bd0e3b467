// What the monitor's window tests share: the Qt application, answers for
// the prompts, and tasks opened through the core library on a stand-in
// manager.
#pragma once

#include <QApplication>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plclink/codes.h"
#include "plclink/records.h"
#include "qt/prompts.h"

namespace monitor_test {

QApplication& application();

// Prompts that tests answer: messages are kept, the file and folder
// choosers give what the test put in.
class TestPrompts final : public commmonitor::Prompts {
 public:
  TestPrompts() { commmonitor::set_prompts(this); }
  ~TestPrompts() override { commmonitor::set_prompts(nullptr); }

  void show_message(QWidget*, std::string_view text) override { messages.emplace_back(text); }
  std::optional<std::filesystem::path> save_file_name(QWidget*) override { return save_as; }
  std::optional<std::filesystem::path> choose_folder(QWidget*,
                                                     const std::filesystem::path&) override {
    return folder;
  }

  std::vector<std::string> messages;
  std::optional<std::filesystem::path> save_as;
  std::optional<std::filesystem::path> folder;
};

// A record for a serial task on COM `com`.
plclink::OpenRecord serial_record(const char* name, int com);
// A record for an Ethernet task on the Ethernet manager `choice` (1 = the
// first), through the unit when `through_unit`.
plclink::OpenRecord ethernet_record(const char* name, int choice, bool through_unit);

}  // namespace monitor_test
