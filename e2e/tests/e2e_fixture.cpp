/*
 * Builds the fixture's installation and task and reads the simulator's frame log for the tests.
 * SetUp writes the settings and PLC table into a private install, starts the simulator, points
 * COM1 at its pseudo-terminal, then opens "E2E" and starts the task, which must be served by the
 * first COM manager. TearDown closes the task only if it was started. The request helpers fill a
 * RequestRecord and hand it to the task's manager window as a copy-data message, the same path the
 * core library takes.
 */
#include "e2e_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "plclink/task_lifecycle.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace e2e_test {

const char* const kSettings =
    "[SOFTNAME]\r\nE2E=101\r\n"
    "[COM1]\r\nTIMEOUT=1\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n"
    "[SLEEP0FF]\r\nSLPTIME=50\r\n";

const char* const kPlcTable =
    "[PLC]\r\nENTRYPLC=4\r\nPLC01=STANDARD\r\nPLC02=EXTENDED\r\nPLC03=EXTSTATUS\r\n"
    "PLC04=REPEATS\r\n"
    "[STANDARD]\r\nCODE=64\r\n"
    "[EXTENDED]\r\nCODE=82\r\nEXTCMD=1\r\n"
    "[EXTSTATUS]\r\nCODE=112\r\nEXTCMD=1\r\n"
    "[REPEATS]\r\nCODE=96\r\nEXTRETRY=1\r\n";

plcsim::SimulatorOptions pty_only() {
  plcsim::SimulatorOptions options;
  options.pty = true;
  return options;
}

void EndToEndTest::SetUp() {
  // The manager ends soon after the last task, so that the test's end
  // leaves nothing running for long.
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  e2e::install_privately(testsupport::make_temp_dir("install"), kSettings, kPlcTable);
  ASSERT_TRUE(sim_.start().ok());
  // The pseudo-terminal path exists only once the simulator has started, so this must follow the
  // start.
  e2e::point_com_port(1, sim_.pty_path());
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  window_ = std::move(token.value());
  ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &record_), 0);
  ASSERT_EQ(int{record_.manager_index}, plclink::kManagerComFirst);
}

void EndToEndTest::TearDown() {
  // record_ starts zeroed, so a SetUp that failed before the start leaves task number 0 and no
  // close is tried.
  if (record_.task_number != 0) {
    EXPECT_EQ(QorClose(&record_), 0);
  }
}

std::vector<std::string> EndToEndTest::frames_received(std::string_view command) {
  std::vector<std::string> frames;
  for (const plcsim::LogEntry& entry : sim_.frame_log().entries(plcsim::Direction::received)) {
    const std::size_t hash = entry.text.find('#');
    // Matches by prefix after the first "#": command "RD" takes "%01#RDD..." as well as
    // "%01#RD...".
    if (hash != std::string::npos && entry.text.compare(hash + 1, command.size(), command) == 0) {
      frames.push_back(entry.text);
    }
  }
  return frames;
}

std::vector<std::string> EndToEndTest::requests() {
  constexpr std::size_t kCheckCodeChars = 2;
  std::vector<std::string> texts;
  for (const plcsim::LogEntry& entry : sim_.frame_log().entries(plcsim::Direction::received)) {
    std::string_view text = entry.text;
    // Example: "%01#RT01\r" loses its CR, then its two check-code characters, leaving "%01#RT".
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // A request for the next part keeps its "&" after the check code.
    const bool next_part = !text.empty() && text.back() == '&';
    // The "&" is taken off before the check code is cut and put back afterwards, so "...AB&\r"
    // yields "...&".
    if (next_part) text.remove_suffix(1);
    // std::min keeps a frame shorter than two characters from being cut past its start.
    text.remove_suffix(std::min(text.size(), kCheckCodeChars));
    texts.push_back(std::string(text) + (next_part ? "&" : ""));
  }
  return texts;
}

int send_task_request(plclink::OpenRecord& record, std::uint32_t kind,
                      plclink::RequestRecord& request) {
  plclink::CopyDataRecord descriptor{kind, sizeof request, &request};
  const std::uint32_t manager =
      QorGetDataHandle(nullptr)->manager_windows[record.manager_index - 1];
  return QorSendMessage(&record, 0, manager, platform::kMsgCopyData, 0, &descriptor);
}

std::unique_ptr<plclink::RequestRecord> task_request(const plclink::OpenRecord& record,
                                                     std::string_view data, std::uint16_t flags,
                                                     int station) {
  auto request = std::make_unique<plclink::RequestRecord>();
  request->task_number = record.task_number;
  request->station = static_cast<std::int16_t>(station);
  request->flags = flags;
  // Data longer than the record's buffer is cut to fit, and the length word gives the copied size.
  const std::size_t n = std::min(data.size(), sizeof request->data);
  std::memcpy(request->data, data.data(), n);
  request->data_length = static_cast<std::int16_t>(n);
  return request;
}

int EndToEndTest::send_request(std::uint32_t kind, plclink::RequestRecord& request) {
  return send_task_request(record_, kind, request);
}

std::unique_ptr<plclink::RequestRecord> EndToEndTest::request_of(std::string_view data,
                                                                 std::uint16_t flags, int station) {
  return task_request(record_, data, flags, station);
}

std::size_t EndToEndTest::answers_sent() {
  return sim_.frame_log().entries(plcsim::Direction::sent).size();
}

}  // namespace e2e_test
