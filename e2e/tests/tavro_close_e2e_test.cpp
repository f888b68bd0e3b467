// tavro closed while its PLC has stopped answering in the middle of an
// exchange, by each way a close is asked for: the whole close, from the
// request to the end of the process, stays within its bound, with the event
// states saved and Message.log saying that the close's time ran out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/endpoint.h"
#include "platform/process.h"
#include "plcsim/frame_log.h"
#include "sheetlink/records.h"
#include "tavro_fixture.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The whole close, however long the exchange in progress would wait.
constexpr auto kCloseLimit = std::chrono::seconds(10);

enum class Request { sigterm, close_command, close_message };

struct CloseCase {
  const char* name;
  Request request;
  bool windowed;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// The port's time-out far beyond the close's bound: an exchange with a PLC
// that does not answer outlasts the close.
class TavroCloseTest : public e2e_test::TavroTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  std::string communication_settings() override { return "[COM1]\r\nTIMEOUT=12\r\n"; }

  // True once a frame has gone unanswered: tavro waits in that exchange.
  bool frame_unanswered() {
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.note.starts_with("fault: no-answer")) return true;
    }
    return false;
  }
};

TEST_P(TavroCloseTest, AClosePutToAPlcThatStoppedAnsweringEndsTheProcessInTime) {
  const CloseCase& c = GetParam();
  platform::Process& tavro = start_tavro(c.windowed);
  const std::uint32_t window = wait_registered(tavro);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(testsupport::eventually([&] { return received_command("%01#RD"); }, e2e_test::kTavroStartMs));

  // The PLC stops answering; the main loop's next link-area read waits on it.
  ASSERT_TRUE(sim_->faults().add_text("no-answer times=all").ok());
  ASSERT_TRUE(testsupport::eventually([&] { return frame_unanswered(); }, e2e_test::kTavroStartMs));

  const Clock::time_point asked = Clock::now();
  switch (c.request) {
    case Request::sigterm: tavro.terminate(); break;
    case Request::close_command:
      start_program("sheetctl", {"command", std::to_string(sheetlink::kCommandClose)});
      break;
    case Request::close_message: ASSERT_TRUE(platform::post_message(window, platform::kMsgClose, 0, 0)); break;
  }
  const std::optional<int> code = tavro.wait(e2e_test::kTavroEndMs);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
  // The PLC answers again, so that the manager's exchange ends and it goes.
  sim_->faults().clear();

  EXPECT_EQ(code, std::optional<int>(0));
  EXPECT_LT(took, kCloseLimit) << "the close took " << took.count() << " ms";
  RecordProperty("close_ms", static_cast<int>(took.count()));
  EXPECT_FALSE(status().main_program);
  EXPECT_EQ(fs::file_size(layout_.work_folder / "W_EVENT.PLC"), 1600u);
  EXPECT_NE(message_log().find("App Close[292:"), std::string::npos) << message_log();
}

INSTANTIATE_TEST_SUITE_P(Requests, TavroCloseTest,
                         ::testing::Values(CloseCase{"Sigterm", Request::sigterm, false},
                                           CloseCase{"CloseCommand", Request::close_command, false},
                                           CloseCase{"CloseMessage", Request::close_message, false},
                                           CloseCase{"WindowsClose", Request::close_message, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
