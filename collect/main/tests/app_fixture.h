// The main program in this process: a work folder from the fixture
// writer, plctools on plcsim's model in memory behind a call recorder, a
// fake clock, boxes that are recorded, and a core seam that records too.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/tavro_app.h"
#include "mkwork/work_folder.h"
#include "platform/event_loop.h"
#include "plclink/codes.h"
#include "plcsim/plc_model.h"
#include "plctools/call_recorder.h"
#include "plctools/memory_tools.h"
#include "sheetlink/spreadsheet.h"

namespace tavro_test {

struct Box {
  std::string text;
  std::string caption;
};

class ScriptedEnvironment : public tavro::Environment {
 public:
  std::uint32_t tick() override { return ticks; }
  platform::LocalTime now() override { return local; }
  void sleep(std::uint32_t ms) override { slept += ms; }
  void error_box(const std::string& text, const std::string& caption) override {
    boxes.push_back({text, caption});
  }
  bool question_box(const std::string& text, const std::string& caption) override {
    questions.push_back({text, caption});
    return answer_ok;
  }
  // A close that outlasts its time ends the process: here it is noted.
  void end_now(int code) override { ended_now = code; }
  std::atomic<int> ended_now = -1;
  std::atomic<std::uint32_t> ticks = 1000;
  // The local time the program sees (a Sunday).
  platform::LocalTime local{2026, 12, 13, 1, 2, 3, 0, 0};
  std::atomic<std::uint64_t> slept = 0;
  std::vector<Box> boxes;
  std::vector<Box> questions;
  bool answer_ok = true;
};

struct CoreCall {
  std::string what;
  int station;
  friend bool operator==(const CoreCall&, const CoreCall&) = default;
};

class RecordingCore : public tavro::CoreCalls {
 public:
  int select_route(plclink::OpenRecord*, int station, int route) override {
    calls.push_back({"route " + std::to_string(route), station});
    return 0;
  }
  int search_serial_settings(plclink::OpenRecord*, int station,
                             std::uint8_t (&)[tavro::kAutoSetBlockBytes]) override {
    calls.push_back({"search", station});
    return search_result;
  }
  int store_settings(plclink::OpenRecord*, const char* key) override {
    calls.push_back({std::string("store ") + key, -1});
    return 0;
  }
  int watch_modem_line(plclink::OpenRecord*) override {
    calls.push_back({"watch", -1});
    return 0;
  }
  // Whether the main task's manager still runs.
  bool manager_running(const plclink::OpenRecord*) override { return manager_alive; }
  bool manager_alive = true;
  // The modem line: dial results in turn (0 once they are used up), what
  // the modem says in turn (nothing once used up), and the line bits.
  int dial(plclink::OpenRecord*, const char* text) override {
    dialled.emplace_back(text);
    if (dial_results.empty()) return 0;
    const int result = dial_results.front();
    dial_results.pop_front();
    return result;
  }
  int hang_up(plclink::OpenRecord*, const char*) override {
    ++hang_ups;
    return 0;
  }
  int modem_said(plclink::OpenRecord*, std::int16_t length, char* out, int) override {
    if (modem_texts.empty()) return 0;
    const std::string text = modem_texts.front();
    modem_texts.pop_front();
    std::strncpy(out, text.c_str(), static_cast<std::size_t>(length));
    return static_cast<int>(text.size());
  }
  int line_wanted(plclink::OpenRecord*) override { return 0; }
  int let_line_go(plclink::OpenRecord*) override {
    ++lines_let_go;
    return 0;
  }
  int drop_forced(plclink::OpenRecord*) override { return 0; }
  int line_still_held(plclink::OpenRecord*) override { return line_held; }
  int modem_owner(plclink::OpenRecord*) override { return 1; }
  // The alarm reception's listening tasks: each server check takes the next
  // caller (its address and port); without one nobody has called.
  struct Caller {
    std::string address;
    int port = 9000;
  };
  int server_check(plclink::OpenRecord* open) override {
    if (callers.empty()) return server_check_result;
    std::memset(open->unit_name, 0, sizeof open->unit_name);
    std::strncpy(open->unit_name, callers.front().address.c_str(), sizeof open->unit_name - 1);
    open->unit_word = static_cast<std::int16_t>(callers.front().port);
    callers.pop_front();
    return plclink::kMgrServerConnected;
  }
  int server_connect(plclink::OpenRecord*) override {
    ++server_connects;
    return server_connect_result;
  }
  int read_request(plclink::OpenRecord*, int station, int, std::int32_t number, int count,
                   std::int16_t* words) override {
    calls.push_back({"request " + std::to_string(number), station});
    for (int i = 0; i < count && i < static_cast<int>(request_words.size()); ++i) words[i] = request_words[i];
    return request_result;
  }
  int search_result = 0;
  std::vector<CoreCall> calls;
  std::deque<int> dial_results;
  std::vector<std::string> dialled;
  std::deque<std::string> modem_texts;
  int hang_ups = 0;
  int lines_let_go = 0;
  int line_held = 0;
  std::deque<Caller> callers;
  int server_check_result = 0;
  int server_connect_result = 0;
  int server_connects = 0;
  std::vector<std::int16_t> request_words{0, 0, 0};
  int request_result = 0;
};

class AppTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Replaces TAVRO.INI of the work folder.
  void write_work_ini(const std::string& text);
  // W_PCUNIT.PLC selecting `stations` in block 0.
  void select_stations(const std::vector<int>& stations);
  std::filesystem::path work(const std::string& name) const { return layout_.work_folder / name; }
  std::string message_log() const;
  tavro::CTavroApp& make_app();
  // Starts the program with `ether_file` as W_Ether.plc, the demo sheet read
  // and the worker held, so that a test runs the main loop's steps itself.
  void start_with_ether_file(const std::string& ether_file);

  // Runs `exchange` (what the spreadsheet side does, which waits for the
  // main program's answer) on a thread of its own while this thread runs
  // the main program's loop, and returns its outcome.
  template <typename Exchange>
  auto serve(Exchange exchange) -> decltype(exchange()) {
    auto outcome = std::async(std::launch::async, exchange);
    while (outcome.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      loop_.dispatch(5);
      if (app_ && app_->stop_loop == 0) app_->OnMainTick();
    }
    return outcome.get();
  }

  mkwork::Layout layout_;
  std::filesystem::path install_;
  plcsim::PlcModel model_;
  std::unique_ptr<plctools::MemoryTools> memory_;
  std::unique_ptr<plctools::CallRecorder> recorder_;
  platform::EventLoop loop_;
  ScriptedEnvironment env_;
  tavro::FrameView view_;
  RecordingCore core_;
  std::unique_ptr<tavro::CTavroApp> app_;
};

// The program started on the fixture work folder, and sheetlink's
// spreadsheet half to ask it.
class StartedAppTest : public AppTest {
 public:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(make_app().InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
    sheet_ = sheetlink::Spreadsheet::open();
    ASSERT_TRUE(sheet_);
    recorder_->clear();
  }

  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
};

}  // namespace tavro_test
