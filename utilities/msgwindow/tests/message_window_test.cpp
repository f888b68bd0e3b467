// The message window: its answers to the private messages with a port
// that records the calls, and whole windows against sheetlink's main half
// (this process shows messages and is the window, as the spreadsheet side
// and msgwindow would be).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "message_window.h"
#include "platform/folders.h"
#include "qt/session.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace msgwindow {
namespace {

// A record of the channel with the button code and text.
std::string record(std::int16_t channel, std::int16_t button, const std::string& text) {
  // The record starts as kRecordSize NUL bytes, so the copied text ends at the next NUL. Channel 0
  // takes the code at byte 6 and the text at 8, channel 3 takes them at 182 and 184, and channel 1
  // takes only text, at 96.
  std::string r(kRecordSize, '\0');
  const std::size_t button_at = channel == kChannelModem ? 182 : 6;
  const std::size_t text_at = channel == kChannelMessage ? 8 : channel == kChannelModem ? 184 : 96;
  // Channel 1 records carry no button code, as Message holds one only for channels 0 and 3.
  if (channel != kChannelError) std::memcpy(r.data() + button_at, &button, 2);
  std::memcpy(r.data() + text_at, text.data(), text.size());
  return r;
}

struct RecordingPort : SheetPort {
  std::int16_t channel = 0;
  std::string message;
  std::vector<std::string> calls;
  void set_window(std::int16_t c, std::uint32_t w) override {
    // Only whether a window id was given is kept, so the expected calls need not know the id 7
    // passed to attach.
    calls.push_back("set " + std::to_string(c) + (w ? " window" : " none"));
  }
  void get_message(std::span<char> out) override {
    // Copies no more than the buffer holds; a message shorter than the buffer leaves the rest of
    // it as it was.
    std::memcpy(out.data(), message.data(), std::min(out.size(), message.size()));
  }
  void acknowledge(std::int16_t c) override { calls.push_back("ack " + std::to_string(c)); }
};

TEST(MessageWindowModel, PrivateMessagesChangeTextAndButton) {
  const std::int32_t base = message_base(200);
  // WMUSERST 200 gives 1024 + 200 = 1224.
  ASSERT_EQ(base, 1224);
  struct Case {
    std::int16_t channel;
    std::int16_t first;           // the button code of the first record
    std::uint32_t offset;         // the private message that follows
    std::int16_t later;           // its record's code
    MessageWindowModel::Reaction reaction;
    bool shown;
    const char* caption;
    const char* text;
  };
  using R = MessageWindowModel::Reaction;
  // Each case shows a first record, then posts a later one under base + offset and checks the
  // reaction. For example, channel 0 with code 102 hides the button; base + 100 with code 100 then
  // refreshes to text "later" and caption "Cancel". Offsets 99 and 105 lie outside 100 to 104 and
  // are ignored, and channel 1 reacts only to 102 and 104, keeping its OK button.
  const Case cases[] = {
      {kChannelMessage, 102, 100, 100, R::refreshed, true, "Cancel", "later"},
      {kChannelMessage, 100, 101, 101, R::refreshed, true, "OK", "later"},
      {kChannelMessage, 101, 102, 102, R::refreshed, false, "OK", "later"},
      {kChannelMessage, 100, 103, 103, R::refreshed, true, "Forced quit", "later"},
      {kChannelMessage, 103, 104, 104, R::close, true, "Forced quit", "first"},
      {kChannelMessage, 100, 99, 100, R::ignored, true, "Cancel", "first"},
      {kChannelMessage, 100, 105, 100, R::ignored, true, "Cancel", "first"},
      {kChannelModem, 103, 102, 102, R::refreshed, false, "Forced quit", "later"},
      {kChannelModem, 102, 101, 101, R::refreshed, true, "OK", "later"},
      {kChannelError, 0, 100, 0, R::ignored, true, "OK", "first"},
      {kChannelError, 0, 101, 0, R::ignored, true, "OK", "first"},
      {kChannelError, 0, 103, 0, R::ignored, true, "OK", "first"},
      {kChannelError, 0, 102, 0, R::refreshed, true, "OK", "later"},
      {kChannelError, 0, 104, 0, R::close, true, "OK", "first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.first) + " then " + std::to_string(c.offset));
    RecordingPort port;
    MessageWindowModel model(c.channel, base, port);
    port.message = record(c.channel, c.first, "first");
    model.prepare();
    model.attach(7);
    EXPECT_EQ(model.text(), "first");
    // After attach the button is hidden only when a channel with button states starts on code 102.
    EXPECT_EQ(model.button_shown(), c.first != 102 || c.channel == kChannelError);
    port.message = record(c.channel, c.later, "later");
    EXPECT_EQ(model.on_private_message(base + c.offset), c.reaction);
    // The old base does not reach the window.
    EXPECT_EQ(model.on_private_message(message_base(100) + c.offset), R::ignored);
    EXPECT_EQ(model.button_shown(), c.shown);
    EXPECT_EQ(model.button_caption(), c.caption);
    EXPECT_EQ(model.text(), c.text);
    // press acknowledges on channels 0 and 3 only, and the second detach adds no call, so the
    // expected list is prepare, attach, ack and one withdrawal.
    model.press();
    model.detach();
    model.detach();
    std::vector<std::string> calls{"set " + std::to_string(c.channel) + " none",
                                   "set " + std::to_string(c.channel) + " window"};
    if (c.channel != kChannelError) calls.push_back("ack " + std::to_string(c.channel));
    calls.push_back("set " + std::to_string(c.channel) + " none");
    EXPECT_EQ(port.calls, calls);
  }
}

// A WMUSERST that would put a message of its base outside the private
// range gives way to the default, as on sheetlink's side.
TEST(MessageWindowModel, TheBaseIsTheOneSheetlinkPostsOn) {
  const struct {
    int user_start;
    std::int32_t base;
  } cases[] = {{0, 1024}, {100, 1124}, {31639, 32663}, {31640, 1124}, {40000, 1124}, {-1, 1124}, {-1008, 1124}};
  for (const auto& c : cases) EXPECT_EQ(message_base(c.user_start), c.base) << c.user_start;
}

TEST(MessageWindowModel, ChannelsAndRecords) {
  const struct {
    std::vector<std::int16_t> answers;
    std::optional<std::int16_t> channel;
  } cases[] = {
      {{0}, 0}, {{1, 1}, 1}, {{3, 3, 3}, 3}, {{-1, -1, -1}, std::nullopt}, {{1, 3, 1}, std::nullopt}, {{2, 2, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::size_t asked = 0;
    EXPECT_EQ(choose_channel([&] { return c.answers.at(asked++); }), c.channel);
    EXPECT_EQ(asked, c.answers.size());
  }
  EXPECT_STREQ(channel_info(kChannelError)->caption, "TAVRO Error wndow");
  EXPECT_STREQ(channel_info(kChannelModem)->class_name, "W_TCMODEMMSG_CLASS");
  EXPECT_EQ(channel_info(2), nullptr);
  // A text without its NUL ends with the record.
  const std::string full(kRecordSize, 'x');
  // Channel 1 text starts at byte 96, so an unterminated text is 512 - 96 = 416 bytes.
  EXPECT_EQ(read_record(kChannelError, full).text.size(), kRecordSize - 96);
  // A 100-byte span reads as padded with NULs, and channel 3 text starts at 184, past its end, so
  // the text is empty.
  EXPECT_EQ(read_record(kChannelModem, std::string(100, 'x')).text, "");
}

// ---------------------------------------------------------------- against sheetlink

QApplication& application() {
  // argc and argv are static because QApplication keeps referring to them; one application serves
  // every Window in the process.
  static int argc = 1;
  static char name[] = "msgwindow_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The work folder with [ETC] WMUSERST, and a private install without the
// msgwindow program, so that sheetlink starts no window of its own.
void prepare_world(int user_start) {
  const auto work = testsupport::make_temp_dir("work");
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nWORKFILE=" + work.string() + "\r\n");
  testsupport::write_file(work / "TAVRO.INI", "[ETC]\r\nWMUSERST=" + std::to_string(user_start) + "\r\n");
  // The 1 overwrites any install folder already set in the environment.
  setenv("PLCSUITE_INSTALL_DIR", testsupport::make_temp_dir("install").c_str(), 1);
}

struct Window {
  platform::EventLoop loop;
  SheetlinkPort port;
  std::unique_ptr<MessageWindowSession> session;
  bool ended = false;

  explicit Window(std::int16_t channel) {
    application();
    // The channel is taken from what sheetlink has pending, asked the way the program asks.
    const auto chosen = choose_channel([] { return SheetGetMessageKind(); });
    EXPECT_EQ(chosen, std::optional<std::int16_t>(channel));
    session = std::make_unique<MessageWindowSession>(channel, configured_message_base(), port, loop,
                                                     [this] { ended = true; });
    EXPECT_TRUE(session->open());
  }
  template <typename Condition>
  bool until(Condition condition) {
    // Each poll delivers endpoint messages to serve through the loop and Qt events to the view,
    // until the condition holds or the 10000 limit runs out.
    return testsupport::eventually([&] {
      loop.dispatch(0);
      QApplication::processEvents();
      return condition();
    }, 10000);
  }
  // The controls are found by the object names MessageView gives them.
  QString text() { return session->view().findChild<QLabel*>("1001")->text(); }
  QPushButton* button() { return session->view().findChild<QPushButton*>("1000"); }
};

TEST(MessageWindow, ShowsTheMessageChannelAndReportsItsButton) {
  prepare_world(200);
  // Before any window is registered, sheetlink reports kShownWithoutWindow; the Window then
  // fetches this text on attach.
  EXPECT_EQ(SheetShowMessage(102, "first"), sheetlink::kShownWithoutWindow);
  Window w(kChannelMessage);
  EXPECT_EQ(w.text(), "first");
  // isVisibleTo checks the button relative to the view, so it holds whether or not the dialog is
  // on screen.
  EXPECT_FALSE(w.button()->isVisibleTo(&w.session->view()));
  EXPECT_EQ(w.session->view().windowTitle(), "TAVRO Message window");

  const struct {
    std::int16_t code;
    const char* caption;
  } steps[] = {{100, "Cancel"}, {101, "OK"}, {103, "Forced quit"}};
  for (const auto& s : steps) {
    const std::string text = "now " + std::to_string(s.code);
    EXPECT_EQ(SheetShowMessage(s.code, text.c_str()), sheetlink::kOk);
    // With the window registered, the new text arrives by private message, so it only shows after
    // the loop has run.
    ASSERT_TRUE(w.until([&] { return w.text() == QString::fromStdString(text); }));
    EXPECT_TRUE(w.button()->isVisibleTo(&w.session->view()));
    EXPECT_EQ(w.button()->text(), s.caption);
  }
  auto sheet = sheetlink::Spreadsheet::open();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->message(kChannelMessage)->window);
  EXPECT_FALSE(sheet->message(kChannelMessage)->acknowledged);
  // The click runs press and done within the call, and finished reaches end at once, so ended, the
  // acknowledgement and the withdrawal can be checked right after.
  w.button()->click();
  EXPECT_TRUE(w.ended);
  EXPECT_TRUE(sheet->message(kChannelMessage)->acknowledged);
  EXPECT_FALSE(sheet->message(kChannelMessage)->window);  // withdrawn
}

TEST(MessageWindow, TheCloseMessageEndsTheModemWindow) {
  prepare_world(100);
  EXPECT_EQ(SheetShowModemMessage(103, "dialling"), sheetlink::kShownWithoutWindow);
  Window w(kChannelModem);
  EXPECT_EQ(w.button()->text(), "Forced quit");
  EXPECT_EQ(SheetShowModemMessage(104, nullptr), sheetlink::kOk);
  // The window ends through reject, not press, so nothing is acknowledged.
  ASSERT_TRUE(w.until([&] { return w.ended; }));
  auto sheet = sheetlink::Spreadsheet::open();
  EXPECT_FALSE(sheet->message(kChannelModem)->window);
  EXPECT_FALSE(sheet->message(kChannelModem)->acknowledged);
}

TEST(MessageWindow, TheErrorWindowTakesOnlyNewTextAndReportsNothing) {
  prepare_world(100);
  EXPECT_EQ(SheetShowError(100, "disk full"), sheetlink::kShownWithoutWindow);
  Window w(kChannelError);
  EXPECT_EQ(w.session->view().windowTitle(), "TAVRO Error wndow");
  EXPECT_EQ(w.button()->text(), "OK");
  // sheetlink accepts codes 100, 101 and 103, but the error window does not change for them; only
  // 102 brings new text.
  for (std::int16_t code : {100, 101, 103}) EXPECT_EQ(SheetShowError(code, "ignored"), sheetlink::kOk);
  EXPECT_EQ(SheetShowError(102, "line lost"), sheetlink::kOk);
  ASSERT_TRUE(w.until([&] { return w.text() == "line lost"; }));
  EXPECT_EQ(w.button()->text(), "OK");
  EXPECT_TRUE(w.button()->isVisibleTo(&w.session->view()));
  w.button()->click();
  EXPECT_TRUE(w.ended);
  auto sheet = sheetlink::Spreadsheet::open();
  EXPECT_FALSE(sheet->message(kChannelError)->acknowledged);
}

}  // namespace
}  // namespace msgwindow
