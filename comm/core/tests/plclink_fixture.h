// Helpers for the core library's tests: a private install folder, the
// stand-in manager process, and opening tasks on it the way the task start
// does (number, open request, TaskBlock, task mutex, user count).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plclink/plclink.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "testsupport/manager_process.h"
#include "testsupport/wait.h"

namespace plclink_test {

using plclink::OpenRecord;
using plclink::RequestRecord;

// A fresh install folder, named by PLCSUITE_INSTALL_DIR for this process
// and the programs it starts. The PLC table file is read from the folder
// that is set when the library loads (its first call in the process).
std::filesystem::path private_install_dir();

// Every test of the core library starts from its own install folder.
class PlcLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { install_dir_ = private_install_dir(); }
  std::filesystem::path install_dir_;
};

// Tests of the settings: the settings file in the private install folder,
// and a computer with a COM port (COM1, a pseudo-terminal), so that serial
// settings keep their port numbers.
class SettingsTest : public PlcLinkTest {
 protected:
  void SetUp() override;
  std::filesystem::path settings_file() const { return install_dir_ / "KELM_QORCOMM.INI"; }
  // Writes the file with CR LF line ends ('\n' in `text` becomes CR LF).
  void write_settings(const std::string& text) const;
  std::string read_settings() const;

 private:
  platform::PseudoTerminal com1_;
};

// Names COM ports 1 to 15 that do not exist (no COM port on this computer).
void remove_all_com_ports();

// A running test_manager for one manager index.
// Stand-in managers are started as testsupport::ManagerProcess with the
// program "test_manager".
using ManagerProcess = testsupport::ManagerProcess;
inline constexpr const char* kStandInManager = "test_manager";

// Fast client checks; the manager waits for its first client.
ManagerProcess::Env fast_manager_env(const std::string& log_path = {},
                                     const std::string& script_path = {});
// Fast client checks and idle exit (200 ms), for tests of the idle exit.
ManagerProcess::Env idle_end_manager_env();

// Opens a task on `manager` for `window` (0: none) as the task start does;
// the open request's result (0 on success, task number in the record).
int open_task(OpenRecord& record, int manager, std::uint32_t window);
// Closes it again: the close request's result.
int close_task(OpenRecord& record);

// A zeroed request of the record's task carrying `frame` as text.
RequestRecord text_request(const OpenRecord& record, std::string_view frame, int station = 1);
// Sends a request of `kind` through QorSendMessage to the record's manager.
int send(OpenRecord& record, std::uint32_t kind, RequestRecord& request,
         std::uint32_t sender = 0);
// The reply area of a task as callers read it (2050 bytes, NUL-terminated).
std::string reply_text(int task);

using testsupport::eventually;

}  // namespace plclink_test
