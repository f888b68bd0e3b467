// Helpers of the manager's tests: a private install folder, records as
// the core library fills them, the manager in-process (CCommPort with a
// fake line) and as a real process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm_port.h"
#include "fake_line.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "testsupport/manager_process.h"
#include "testsupport/wait.h"
#include "platform/process.h"
#include "plclink/plclink.h"

namespace commmanager_test {

using plclink::OpenRecord;
using plclink::RequestRecord;

inline constexpr int kCom1 = 69;  // the manager of COM1

// Station 01's answer to the status read that settles its line after a
// frame it left unanswered.
inline constexpr const char* kSettleAnswer = "%01$RT**\r";
inline constexpr const char* kSettleFrame = "%01#RT01\r";

// A fresh install folder (where the settings file is looked for), named
// for this process and the programs it starts.
std::filesystem::path private_install_dir();

OpenRecord open_record(int task, int port_kind, int manager = kCom1);
RequestRecord text_request(int task, std::string_view frame, int station = 1, int manager = kCom1);

template <typename Record>
std::span<const std::byte> bytes_of(const Record& record) {
  return std::as_bytes(std::span<const Record>(&record, 1));
}

// The reply area of a task as callers read it.
std::string reply_text(int task);

// CCommPort of manager 69 with fake lines on port kinds 1 and 6.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pauses are recorded and move the line clock on, as receives that
  // find nothing do.
  void use_virtual_time(commmanager::CCommPort& port);
  // A port as SetUp makes it, with no client and nothing owed on its line,
  // and nothing sent or waiting on the fake line: for the cases of a table
  // that each start on a quiet line.
  void new_port();
  int open(int task, int port_kind = plclink::kPortSerial);
  int request(std::uint32_t kind, const RequestRecord& record) {
    return port_->Dispatch(kind, bytes_of(record));
  }
  int text(int task, std::string_view frame, int station = 1) {
    return request(plclink::REQ_TEXT, text_request(task, frame, station));
  }
  int close(int task) { return request(plclink::REQ_CLOSE, text_request(task, "")); }
  // Gives the task a window that lives as long as the returned token.
  std::unique_ptr<platform::LivenessToken> give_window(int task);

  std::filesystem::path install_dir_;
  std::shared_ptr<FakeLineState> line_ = std::make_shared<FakeLineState>();
  commmanager::LineCatalog lines_;
  commmanager::ManagerTiming timing_{50, 100};
  std::unique_ptr<commmanager::CCommPort> port_;
  std::vector<std::uint32_t> pauses_;
  // The line clock of the port: the fake line and the pauses move it on,
  // so that time-outs pass without waiting.
  std::uint32_t now_ = 0;
};

// A manager program running for one manager index.
using ManagerProcess = testsupport::ManagerProcess;
// Fast client checks (50 ms); the manager waits for its first client.
ManagerProcess::Env fast_env();
// Fast client checks and idle end (200 ms), for tests of the idle end.
ManagerProcess::Env idle_end_env();

// Opens a task on a running manager as the task start does (task number,
// open request, TaskBlock with the task's window, user count): the open
// request's result; the task number is in the record.
int open_task(OpenRecord& record, std::uint32_t window);
// Sends a request through the core library's transport.
int send(OpenRecord& record, std::uint32_t kind, RequestRecord& request);
int close_task(OpenRecord& record);

using testsupport::eventually;

}  // namespace commmanager_test
