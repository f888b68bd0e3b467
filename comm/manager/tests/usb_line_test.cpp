// The USB line and its exchange, in-process on the scriptable USB driver.
#include <gtest/gtest.h>

#include <string>

#include "manager_fixture.h"
#include "usb/usb_line.h"
#include "usbdriver/fake_usb_driver.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using usbdriver::FakeUsbState;

constexpr int kUsbManager = 84;

class UsbTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    usb_->clock = &now_;
    lines_.add(kPortUsb, [this] {
      return std::make_unique<commmanager::UsbLine>(
          std::make_unique<usbdriver::FakeUsbDriver>(usb_), [this] { return now_; },
          [this](std::uint32_t ms) {
            pauses_.push_back(ms);
            now_ += ms;
          });
    });
  }
  int open_usb() { return open(1, kPortUsb); }

  std::shared_ptr<FakeUsbState> usb_ = std::make_shared<FakeUsbState>();
};

TEST_F(UsbTest, FramesGoOutWithCheckCodeAndTheReplyIsStored) {
  struct Case {
    std::string text;
    std::string written;
    std::string reply;
  };
  const Case cases[] = {
      {"%01#RCSR0000", "%01#RCSR000017\r", "%01$RC1**\r"},
      // The code goes before the "&"; the frame is acknowledged.
      {"%01#WDD00001&", "%01#WDD0000161&\r", "%01**&\r"},
  };
  ASSERT_EQ(open_usb(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    usb_->written.clear();
    usb_->replies.push_back(c.reply);
    EXPECT_EQ(text(1, c.text), 0);
    ASSERT_EQ(usb_->written.size(), 1u);
    EXPECT_EQ(usb_->written[0], c.written);
    EXPECT_EQ(usb_->written[0].size(), c.text.size() + 3);
    EXPECT_EQ(reply_text(1), c.reply.substr(3));
  }
  EXPECT_EQ(usb_->device_opens, 1);
}

TEST_F(UsbTest, FailedTriesCloseAndReopenTheDevice) {
  ASSERT_EQ(open_usb(), 0);
  // Nothing comes back: four tries, each on a device opened again.
  EXPECT_EQ(text(1, "%01#RCSR0000"), kErrNoReply);
  EXPECT_EQ(usb_->written.size(), 4u);
  EXPECT_EQ(usb_->device_opens, 4);

  // The first try fails, the second is answered. The station owed the
  // answers of the four tries before: its line is settled first.
  usb_->written.clear();
  usb_->replies = {kSettleAnswer, "%01$RC1FF\r", "%01$RC1**\r"};
  EXPECT_EQ(text(1, "%01#RCSR0000"), 0);
  ASSERT_EQ(usb_->written.size(), 3u);
  EXPECT_EQ(usb_->written[0], kSettleFrame);

  // One try only when the request says so. The spoilt answer of the
  // first try above was an answer all the same: nothing is owed.
  usb_->written.clear();
  RequestRecord once = text_request(1, "%01#RCSR0000");
  once.flags = kRequestOneTry;
  EXPECT_EQ(request(REQ_TEXT, once), kErrNoReply);
  EXPECT_EQ(usb_->written.size(), 1u);
}

TEST_F(UsbTest, UnpluggedDeviceEndsTheReadAndTheReopensFail) {
  ASSERT_EQ(open_usb(), 0);
  usb_->unplug_while_reading = true;
  EXPECT_EQ(text(1, "%01#RCSR0000"), kErrReadFailed);
  EXPECT_EQ(usb_->written.size(), 1u) << "an unusable device is not written to again";
  EXPECT_EQ(pauses_, (std::vector<std::uint32_t>{1000, 1000, 1000}))
      << "each failed re-open waits and counts as a try";
  EXPECT_GE(usb_->aborts, 1);

  // Plugged in again: the next frame opens the device first, and settles
  // the line of the station whose answer the unplug cut off.
  usb_->unplug_while_reading = false;
  usb_->status = usbdriver::kDeviceUsable;
  usb_->written.clear();
  usb_->replies = {kSettleAnswer, "%01$RC1**\r"};
  EXPECT_EQ(text(1, "%01#RCSR0000"), 0);
  EXPECT_EQ(usb_->written, (std::vector<std::string>{kSettleFrame, "%01#RCSR000017\r"}));
}

TEST_F(UsbTest, DeviceProblemsAtOpenAndWrite) {
  usb_->present = false;
  EXPECT_EQ(open_usb(), kErrPortKind);
  EXPECT_EQ(usb_->device_opens, 3) << "a missing device is looked for three times";
  usb_->present = true;
  usb_->read_pipe_fails = true;
  EXPECT_EQ(open_usb(), kErrPortKind);
  usb_->read_pipe_fails = false;
  ASSERT_EQ(open_usb(), 0);

  usb_->write_hangs = true;
  RequestRecord once = text_request(1, "%01#RCSR0000");
  once.flags = kRequestOneTry;
  EXPECT_EQ(request(REQ_TEXT, once), kErrWriteTimeout);
  usb_->write_hangs = false;
  usb_->status = 1;
  EXPECT_EQ(request(REQ_TEXT, once), kErrWriteFailed);
}

// A write whose every try was answered spoilt or cut was heard by the PLC:
// what it repeats on request is that write's "$WD", though it looks just
// like the write's before it. A try that fails closes the device, and what
// came of its answer is heard as the reply it began.
TEST_F(UsbTest, ARepeatRequestGetsTheAnswerOfAWriteWhoseRepliesCameSpoiltOrCut) {
  for (const std::string reply : {"%01$WDZZ\r", "%01$W"}) {
    SCOPED_TRACE(reply);
    new_port();
    ASSERT_EQ(open_usb(), 0);
    usb_->replies = {"%01$WD**\r", "%01$WD**\r", reply, reply, reply, reply, "%01$WD**\r"};
    ASSERT_EQ(text(1, "%01#WDD0060000600AAAA"), 0);
    ASSERT_EQ(text(1, "%01#WDD0210002100AAAA"), 0);
    ASSERT_NE(text(1, "%01#WDD0070000700AAAA"), 0);
    QorInterSetData(1, 1, "");
    RequestRecord repeat = text_request(1, "%01#RQ");
    repeat.flags = kRequestOneTry;
    EXPECT_EQ(request(REQ_TEXT, repeat), 0);
    EXPECT_EQ(reply_text(1), "$WD**\r");
  }
}

}  // namespace
