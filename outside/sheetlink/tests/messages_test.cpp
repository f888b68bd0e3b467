// The message channels: what the main program shows, what a message window
// fetches and is posted, the button's answer, and the message-window
// program started for a channel without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "sheetlink/sheetlink.h"
#include "test_support.h"

namespace {

using namespace sheetlink;
using sheetlink_test::contains;
using testsupport::Child;
using testsupport::Pipe;

// Tests the three message channels from both halves in one process. show sends a code and text on
// a channel, SheetSetMessageWindow registers this process or a published endpoint as that
// channel's window, and fetch reads the record back through the record type of that channel. A
// show with no window to post to returns kShownWithoutWindow and keeps the text for fetching. With
// a registered endpoint, a show posts the message base plus the code. SetUp and TearDown reset and
// close the shared state, and several tests also reset it per case or point PLCSUITE_INSTALL_DIR
// at a temporary folder.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { sheetlink_test::fresh_state(); }
  void TearDown() override { detail::State::close_for_tests(); }
};

// Fetches the record of `channel` as its message window does.
struct Fetched {
  std::int16_t button = 0;
  std::string text;
};
// Each channel has its own record type. The error record has no button, so button stays 0 for that
// channel. A failed fetch is reported through EXPECT, and the empty values are returned.
Fetched fetch(std::int16_t channel) {
  Fetched f;
  if (channel == kChannelMessage) {
    MsgDispRecord r{};
    EXPECT_EQ(SheetGetMessage(&r), kOk);
    f.button = r.button;
    f.text = r.text;
  } else if (channel == kChannelError) {
    ErrorDispRecord r{};
    EXPECT_EQ(SheetGetMessage(&r), kOk);
    f.text = r.text;
  } else {
    ModemDispRecord r{};
    EXPECT_EQ(SheetGetMessage(&r), kOk);
    f.button = r.button;
    f.text = r.text;
  }
  return f;
}

// Any channel other than the message and error channels goes to the modem call.
std::int16_t show(std::int16_t channel, std::int16_t code, const char* text) {
  switch (channel) {
    case kChannelMessage: return SheetShowMessage(code, text);
    case kChannelError: return SheetShowError(code, text);
    default: return SheetShowModemMessage(code, text);
  }
}

TEST_F(MessagesTest, EachChannelKeepsItsTextAndButtonForItsWindow) {
  struct Case {
    std::int16_t channel;
    std::int16_t code;
    const char* text;
    std::int16_t button;  // as fetched (the error record has none)
  };
  const Case cases[] = {
      {kChannelMessage, kShowWithCancel, "Connecting", kShowWithCancel},
      {kChannelMessage, kShowTextOnly, "Connected", kShowTextOnly},
      {kChannelError, kShowTextOnly, "Station 3 does not answer", 0},
      {kChannelModem, kShowWithForcedQuit, "Dialling", kShowWithForcedQuit},
      {kChannelModem, kShowWithOk, "\x8b\xc7 3", kShowWithOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.code));
    // The state is reset for each case, so every show finds no window and keeps its text.
    sheetlink_test::fresh_state();
    EXPECT_EQ(show(c.channel, c.code, c.text), kShownWithoutWindow);
    ASSERT_EQ(SheetSetMessageWindow(c.channel, 0), kOk);  // this process becomes the channel's window
    const Fetched f = fetch(c.channel);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.button, c.button);
  }
  // A window that shows no channel has nothing to fetch.
  sheetlink_test::fresh_state();
  MsgDispRecord r{};
  // A process that registered for no channel gets kErrNoChannel.
  EXPECT_EQ(SheetGetMessage(&r), kErrNoChannel);
}

TEST_F(MessagesTest, LongTextsAreCutAtACharacterBoundary) {
  // 254 ASCII bytes, then a two-byte character that would end at byte 256.
  std::string text(254, 'a');
  text += "\x93\xfa";
  text += "tail";
  ASSERT_EQ(SheetShowError(kShowTextOnly, text.c_str()), kShownWithoutWindow);
  // Registering with a window id of 0 gives nothing to post to, so the next show below still
  // returns kShownWithoutWindow.
  ASSERT_EQ(SheetSetMessageWindow(kChannelError, 0), kOk);
  EXPECT_EQ(fetch(kChannelError).text, std::string(254, 'a'));

  // 253 bytes plus the two-byte character makes 255, which fits the field with its terminator, so
  // the character is kept and only the tail is cut.
  text = std::string(253, 'b') + "\x93\xfa" + "tail";
  ASSERT_EQ(SheetShowError(kShowTextOnly, text.c_str()), kShownWithoutWindow);
  EXPECT_EQ(fetch(kChannelError).text, std::string(253, 'b') + "\x93\xfa");
  // A null text is kept as an empty one.
  EXPECT_EQ(SheetShowError(kShowTextOnly, nullptr), kShownWithoutWindow);
  EXPECT_EQ(fetch(kChannelError).text, "");
}

// For each of the five codes, the registered endpoint must be posted the base plus that code. The
// base is the default, or the one derived from a user start of 200.
TEST_F(MessagesTest, TheRegisteredWindowIsPostedItsBasePlusTheCode) {
  for (const std::optional<int> user_start : {std::optional<int>(), std::optional<int>(200)}) {
    sheetlink_test::fresh_state();
    sheetlink_test::write_work_folder(user_start);
    platform::EventLoop loop;
    std::vector<std::uint32_t> got;
    auto window = platform::Endpoint::publish({}, {}, loop, [&](const platform::IncomingMessage& m) {
      got.push_back(m.message);
      return 0;
    });
    ASSERT_TRUE(window);
    ASSERT_EQ(SheetSetMessageWindow(kChannelMessage, (*window)->id()), kOk);
    for (std::int16_t code = kShowWithCancel; code <= kShowClose; ++code) {
      EXPECT_EQ(SheetShowMessage(code, "text"), kOk) << code;
    }
    // The loop is pumped in 10 ms steps until all five posts have arrived.
    ASSERT_TRUE(testsupport::eventually([&] {
      loop.dispatch(10);
      return got.size() == 5;
    }));
    // 1124 is the default base, and 1224 follows from a user start of 200, as in the main-half
    // message-base test.
    const std::uint32_t base = user_start ? 1224 : 1124;
    EXPECT_EQ(got, (std::vector<std::uint32_t>{base + 100, base + 101, base + 102, base + 103, base + 104}));
  }
}

TEST_F(MessagesTest, TheCloseReachesTheWindowWhetherItComesBeforeOrAfterItRegistered) {
  // A message window takes its channel, registers without a handle, makes
  // its window and registers that; the close may come at any point.
  setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("no-programs").c_str(), 1);
  enum class CloseAt { after_claim, after_prepare, after_register };
  for (CloseAt at : {CloseAt::after_claim, CloseAt::after_prepare, CloseAt::after_register}) {
    SCOPED_TRACE(static_cast<int>(at));
    sheetlink_test::fresh_state();
    ASSERT_EQ(SheetShowMessage(kShowWithCancel, "Connecting"), kShownWithoutWindow);
    // Reading the message kind is how the window takes its channel.
    ASSERT_EQ(SheetGetMessageKind(), kChannelMessage);
    if (at == CloseAt::after_claim) EXPECT_EQ(SheetShowMessage(kShowClose, nullptr), kOk);
    ASSERT_EQ(SheetSetMessageWindow(kChannelMessage, 0), kOk);
    if (at == CloseAt::after_prepare) EXPECT_EQ(SheetShowMessage(kShowClose, nullptr), kOk);
    platform::EventLoop loop;
    std::vector<std::uint32_t> got;
    auto window = platform::Endpoint::publish({}, {}, loop, [&](const platform::IncomingMessage& m) {
      got.push_back(m.message);
      return 0;
    });
    ASSERT_TRUE(window);
    ASSERT_EQ(SheetSetMessageWindow(kChannelMessage, (*window)->id()), kOk);
    if (at == CloseAt::after_register) EXPECT_EQ(SheetShowMessage(kShowClose, nullptr), kOk);
    // No work folder is written in this test, so the default base of 1124 applies.
    const std::uint32_t close = 1124 + kShowClose;
    EXPECT_TRUE(testsupport::eventually([&] {
      loop.dispatch(10);
      // Exactly one post must arrive, the close, wherever it came in the sequence.
      return got == std::vector<std::uint32_t>{close};
    })) << got.size() << " messages";
  }
  // A message shown again before the window registered keeps it open.
  sheetlink_test::fresh_state();
  ASSERT_EQ(SheetShowMessage(kShowWithCancel, "Connecting"), kShownWithoutWindow);
  ASSERT_EQ(SheetGetMessageKind(), kChannelMessage);
  ASSERT_EQ(SheetSetMessageWindow(kChannelMessage, 0), kOk);
  EXPECT_EQ(SheetShowMessage(kShowClose, nullptr), kOk);
  // A show after the close, made before the window has registered, cancels that close. Nothing is
  // posted on registering, and the fetch returns the new text.
  EXPECT_EQ(SheetShowMessage(kShowWithOk, "Failed"), kShownWithoutWindow);
  platform::EventLoop loop;
  int posts = 0;
  auto window = platform::Endpoint::publish({}, {}, loop, [&](const platform::IncomingMessage&) {
    ++posts;
    return 0;
  });
  ASSERT_TRUE(window);
  ASSERT_EQ(SheetSetMessageWindow(kChannelMessage, (*window)->id()), kOk);
  loop.dispatch(0);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(fetch(kChannelMessage).text, "Failed");
  unsetenv("PLCSUITE_INSTALL_DIR");
}

TEST_F(MessagesTest, AWindowThatTakesNothingInKeepsItsChannelAndNoPostWaitsForIt) {
  // No message-window program could be started beside it.
  setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("no-programs").c_str(), 1);
  // The window of channel 0 lives in another process whose loop never runs.
  Pipe ready;
  Pipe stop;
  Child window_process([&] {
    detail::State::leave_inherited_for_tests();
    platform::EventLoop loop;
    // This child's loop never dispatches, so posts to it pile up unread.
    auto window = platform::Endpoint::publish({}, {}, loop, [](const platform::IncomingMessage&) { return 0; });
    if (!window || SheetSetMessageWindow(kChannelMessage, (*window)->id()) != kOk) return 10;
    ready.send();
    stop.receive(600000);  // killed with the test when it does not come
    return 0;
  });
  ASSERT_TRUE(ready.receive(10000));
  auto sheet = Spreadsheet::open();
  // The window id is recorded here so it can be checked again once the queue is full.
  const std::uint32_t window = sheet->message(kChannelMessage)->window_id;

  // Its queue fills; then a message is kept for it (1) at once.
  int shown = 0;
  std::int16_t result = kOk;
  // Shows are repeated until a post fails. The cap of 100000 ends the loop should the queue never
  // fill.
  while (result == kOk && shown < 100000) {
    result = SheetShowMessage(kShowTextOnly, ("line " + std::to_string(++shown)).c_str());
  }
  EXPECT_EQ(result, kShownWithoutWindow) << shown << " messages";
  // With the queue full, each further show is kept at once, and the latest text replaces the one
  // kept before it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SheetShowMessage(kShowWithOk, "latest"), kShownWithoutWindow);
  const auto view = sheet->message(kChannelMessage);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->window) << "the window keeps its channel";
  EXPECT_EQ(view->window_id, window);
  EXPECT_EQ(view->text, "latest") << "what it fetches when it takes its messages again";
  // Releases the child; it must exit with 0, meaning its publish and registration both worked.
  stop.send();
  EXPECT_EQ(window_process.wait(), 0);
}

// A modem acknowledgement is reported once by SheetGetModemCancel, as any non-zero value. An
// error-channel acknowledgement is refused. A message-channel acknowledgement marks the channel
// acknowledged without counting as a modem cancel.
TEST_F(MessagesTest, TheModemButtonCancelsOnceAndTheErrorButtonReportsNothing) {
  EXPECT_EQ(SheetGetModemCancel(), 0);
  EXPECT_EQ(SheetAckMessage(kChannelModem), kOk);
  EXPECT_NE(SheetGetModemCancel(), 0);
  EXPECT_EQ(SheetGetModemCancel(), 0) << "reported once";
  EXPECT_EQ(SheetAckMessage(kChannelError), kErrArgument);
  EXPECT_EQ(SheetAckMessage(kChannelMessage), kOk);
  EXPECT_EQ(SheetGetModemCancel(), 0) << "the general window's button is no modem cancel";

  auto sheet = Spreadsheet::open();
  ASSERT_TRUE(sheet->ack_message(kChannelModem));
  EXPECT_NE(SheetGetModemCancel(), 0);
  const auto view = sheet->message(kChannelMessage);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->acknowledged);
}

TEST_F(MessagesTest, AChannelWithoutAWindowHasTheMessageWindowProgramStartedOnce) {
  // The stand-in plays the message-window program under its name.
  const auto install = testsupport::make_temp_dir("install");
  // A built test program is linked under the name msgwindow in the installation folder. A show on
  // a channel with no window therefore starts it, and it writes what it receives to the log.
  std::filesystem::create_symlink(testsupport::built_program("sheetlink_stand_in"), install / "msgwindow");
  const auto log = testsupport::make_temp_dir("window") / "window.log";
  setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  setenv("SHEETLINK_STAND_IN_LOG", log.c_str(), 1);
  // Waits up to 10 s for the log to exist and contain the line.
  auto logged = [&](const std::string& line) {
    return testsupport::eventually(
        [&] { return std::filesystem::exists(log) && contains(testsupport::read_file(log), line); }, 10000);
  };

  EXPECT_EQ(SheetShowError(kShowTextOnly, "first"), kShownWithoutWindow);
  // Kept for the window on its way, or posted to it once it has registered.
  const std::int16_t second = SheetShowError(kShowTextOnly, "second");
  // The second show may find the started window still on its way, or already registered, so either
  // result passes.
  EXPECT_TRUE(second == kShownWithoutWindow || second == kOk) << second;
  ASSERT_TRUE(logged("window 1 opened button 0 text "));
  auto sheet = Spreadsheet::open();
  // Posting is only expected after the spreadsheet side sees that the window has registered.
  ASSERT_TRUE(testsupport::eventually([&] { return sheet->message(kChannelError)->window; }));

  EXPECT_EQ(SheetShowError(kShowTextOnly, "third"), kOk) << "posted to the window now";
  ASSERT_TRUE(logged("window 1 code 102 button 0 text third"));
  EXPECT_EQ(SheetShowError(kShowClose, nullptr), kOk);
  ASSERT_TRUE(logged("window 1 closed"));
  ASSERT_TRUE(testsupport::eventually([&] { return !sheet->message(kChannelError)->window; }));

  const std::string all = testsupport::read_file(log);
  // find and rfind agree only when "opened" appears exactly once, meaning the program was started
  // a single time.
  EXPECT_EQ(all.find("opened"), all.rfind("opened")) << "started once:\n" << all;
  EXPECT_FALSE(contains(all, "window none"));
  EXPECT_EQ(SheetShowError(kShowClose, nullptr), kOk) << "closing a closed channel starts nothing";
  unsetenv("PLCSUITE_INSTALL_DIR");
  unsetenv("SHEETLINK_STAND_IN_LOG");
}

}  // namespace
