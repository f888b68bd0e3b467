// tavro as a process on a work folder from the fixture writer, with the
// manager program and the simulator on a pseudo-terminal as COM1: it
// registers with sheetlink, probes the selected station, reads the link
// area, and closes in order; a second start, a start after a kill, and
// starts that must fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "mkwork/work_folder.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::TavroTest;
constexpr std::uint32_t kStartMs = e2e_test::kTavroStartMs;
constexpr std::uint32_t kEndMs = e2e_test::kTavroEndMs;

TEST_F(TavroTest, RegistersProbesReadsTheLinkAreaAndClosesInOrder) {
  struct Case {
    const char* name;
    bool by_close_message;
  };
  for (const Case c : {Case{"close message", true}, Case{"SIGTERM", false}}) {
    SCOPED_TRACE(c.name);
    platform::Process& tavro = start_tavro();
    const std::uint32_t window = wait_registered(tavro);
    ASSERT_NE(window, 0u);
    // The station check and the link area happen before the start ends.
    EXPECT_TRUE(testsupport::eventually([&] { return received_command("%01#RT"); }, kStartMs))
        << ::testing::PrintToString(received());
    EXPECT_TRUE(testsupport::eventually([&] { return received_command("%01#RD"); }, kStartMs))
        << ::testing::PrintToString(received());
    EXPECT_EQ(status().com_port, 1);

    if (c.by_close_message) {
      ASSERT_TRUE(platform::post_message(window, platform::kMsgClose, 0, 0));
    } else {
      tavro.terminate();
    }
    EXPECT_EQ(tavro.wait(kEndMs), std::optional<int>(0));
    EXPECT_FALSE(status().main_program);
    EXPECT_EQ(fs::file_size(layout_.work_folder / "W_EVENT.PLC"), 1600u);
    EXPECT_EQ(message_log(), "");
    fs::remove(layout_.work_folder / "W_EVENT.PLC");
  }
}

// With its window: a close message to the frame is the window's close, as
// its close button gives; both it and SIGTERM end the program in order.
TEST_F(TavroTest, WithItsWindowTheWindowsCloseAndSigtermEndItInOrder) {
  struct Case {
    const char* name;
    bool by_window_close;
  };
  for (const Case c : {Case{"window's close", true}, Case{"SIGTERM", false}}) {
    SCOPED_TRACE(c.name);
    platform::Process& tavro = start_tavro(true);
    const std::uint32_t window = wait_registered(tavro);
    ASSERT_NE(window, 0u);
    if (c.by_window_close) {
      ASSERT_TRUE(platform::post_message(window, platform::kMsgClose, 0, 0));
    } else {
      tavro.terminate();
    }
    EXPECT_EQ(tavro.wait(kEndMs), std::optional<int>(0));
    EXPECT_FALSE(status().main_program);
    EXPECT_EQ(fs::file_size(layout_.work_folder / "W_EVENT.PLC"), 1600u);
    EXPECT_EQ(message_log(), "");
    fs::remove(layout_.work_folder / "W_EVENT.PLC");
  }
}

TEST_F(TavroTest, ASecondStartEndsWithOneLineOfCode100AndAKilledOneStartsAgain) {
  platform::Process& first = start_tavro();
  ASSERT_NE(wait_registered(first), 0u);

  platform::Process& second = start_tavro();
  EXPECT_EQ(second.wait(kEndMs), std::optional<int>(1));
  const std::string log = message_log();
  EXPECT_EQ(log.size(), 127u) << log;
  EXPECT_NE(log.find("App InitInstance[114:"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[100]\r\n");
  EXPECT_TRUE(first.alive());
  EXPECT_EQ(status().com_port, 1) << "the second start leaves the first one's port";

  first.kill();
  first.wait(kEndMs);
  platform::Process& third = start_tavro();
  const std::uint32_t window = wait_registered(third);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(platform::post_message(window, platform::kMsgClose, 0, 0));
  EXPECT_EQ(third.wait(kEndMs), std::optional<int>(0));
}

TEST_F(TavroTest, AStartWithoutItsSettingsFailsAndLeavesTheEventStatesAlone) {
  struct Case {
    const char* name;
    std::function<void(const mkwork::Layout&)> spoil;
  };
  const Case cases[] = {
      {"no wordcnt in W_vDevInfo.ini",
       [](const mkwork::Layout& l) {
         std::string ini = testsupport::read_file(l.program_folder / "W_vDevInfo.ini");
         const std::size_t at = ini.find("wordcnt");
         ASSERT_NE(at, std::string::npos);
         ini.replace(at, 7, "wordnot");
         testsupport::write_file(l.program_folder / "W_vDevInfo.ini", ini);
       }},
      {"no W_PCUNIT.PLC", [](const mkwork::Layout& l) { fs::remove(l.work_folder / "W_PCUNIT.PLC"); }},
  };
  std::string states(1600, '\0');
  for (std::size_t i = 0; i < states.size(); i += 3) states[i] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mkwork::write_all(layout_), "");
    testsupport::write_file(layout_.work_folder / "W_EVENT.PLC", states);
    c.spoil(layout_);
    platform::Process& tavro = start_tavro();
    EXPECT_EQ(tavro.wait(kEndMs), std::optional<int>(1));
    EXPECT_EQ(testsupport::read_file(layout_.work_folder / "W_EVENT.PLC"), states);
    EXPECT_FALSE(status().main_program);
  }
}

}  // namespace
