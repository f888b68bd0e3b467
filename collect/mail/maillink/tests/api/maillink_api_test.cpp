// The three exports as the main program and other callers reach them:
// through the shared library, with a stand-in mail manager in a private
// install folder, and with none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../mail_world.h"
#include "mailfiles/send_mail_file.h"
#include "maillink/maillink.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using maillink_test::MailWorld;
using maillink_test::RecordingBox;

// An install folder of this test, with the stand-in mail manager in it
// when `with_mail_manager`.
fs::path private_install(bool with_mail_manager) {
  const fs::path install = testsupport::make_temp_dir("install");
  if (with_mail_manager) {
    fs::copy_file(testsupport::built_program("maillink_stand_in_mailsender"),
                  install / "mailsender");
  }
  setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  return install;
}

// The one send-mail file of the queue folder, after removing it.
std::string take_queued(const MailWorld& world) {
  const auto files = MailWorld::files_in(world.queue);
  EXPECT_EQ(files.size(), 1u);
  if (files.size() != 1) return {};
  EXPECT_EQ(fs::path(files[0]).extension(), ".msd");
  const std::string bytes = testsupport::read_file(world.queue / files[0]);
  fs::remove(world.queue / files[0]);
  return bytes;
}

mailfiles::SendMail mail(const char* to, const char* subject, const char* body) {
  mailfiles::SendMail m;
  m.to = to;
  m.subject = subject;
  m.body = body;
  return m;
}

TEST(MaillinkApi, QorMailSendStartsTheMailManagerAndQueues) {
  MailWorld world;
  const fs::path install = private_install(true);
  RecordingBox box;

  EXPECT_EQ(QorMailSend(12345, "a@b", "S", "B"), kMailQueued);
  const fs::path record = install / "mailsender.started";
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(record); }, 30000));
  EXPECT_EQ(testsupport::read_file(record),
            "arguments=0\nfolder=" + fs::canonical(install).string() + "\nstdout=/dev/null\n");
  EXPECT_EQ(take_queued(world), *mailfiles::encode_send_mail_file(mail("a@b", "S", "B")));
  EXPECT_TRUE(box.shown.empty());

  fs::remove(record);
  EXPECT_EQ(QorMailSend_EX(0, "to@x", "cc@x", nullptr, "Subject", "Body", "/data/a.csv"),
            kMailQueued);
  ASSERT_TRUE(testsupport::eventually([&] { return fs::exists(record); }, 30000));
  mailfiles::SendMail ex = mail("to@x", "Subject", "Body");
  ex.cc = "cc@x";
  ex.attachments = "/data/a.csv";
  EXPECT_EQ(take_queued(world), *mailfiles::encode_send_mail_file(ex));  // packing byte 0
}

TEST(MaillinkApi, WithoutAMailManagerTheFailureIsShownAndTheMailQueued) {
  MailWorld world;
  private_install(false);
  RecordingBox box;
  EXPECT_EQ(QorMailSend(0, "a@b", "S", "B"), kMailQueued);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].first, "MAILSENDER");
  EXPECT_NE(box.shown[0].second.find("mailsender"), std::string::npos) << box.shown[0].second;
  EXPECT_EQ(take_queued(world), *mailfiles::encode_send_mail_file(mail("a@b", "S", "B")));
}

TEST(MaillinkApi, CreateSendMailFile) {
  MailWorld world;
  EXPECT_EQ(CreateSendMailFile(nullptr, "S", "B", nullptr, nullptr, nullptr, 0),
            kMailMissingArgument);
  EXPECT_EQ(CreateSendMailFile("a@b", nullptr, "B", nullptr, nullptr, nullptr, 0),
            kMailMissingArgument);
  EXPECT_EQ(CreateSendMailFile("a@b", "S", nullptr, nullptr, nullptr, nullptr, 0),
            kMailMissingArgument);
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());

  // An absent Cc and an empty one give the same file; the packing byte is
  // passed on.
  ASSERT_EQ(CreateSendMailFile("a@b", "S", "B", nullptr, nullptr, nullptr, 0), kMailQueued);
  const std::string absent = take_queued(world);
  ASSERT_EQ(CreateSendMailFile("a@b", "S", "B", "", "", "", 0), kMailQueued);
  EXPECT_EQ(take_queued(world), absent);
  ASSERT_EQ(CreateSendMailFile("", "", "", "c", "d", "/e", 1), kMailQueued);
  mailfiles::SendMail packed = mail("", "", "");
  packed.cc = "c";
  packed.bcc = "d";
  packed.attachments = "/e";
  packed.pack = 1;
  EXPECT_EQ(take_queued(world), *mailfiles::encode_send_mail_file(packed));

  // A head text no head line could carry is refused before anything is
  // written: the mail manager would refuse the mail and drop it.
  const struct {
    const char* to;
    const char* subject;
    const char* cc;
    const char* bcc;
  } refused[] = {
      {"a@b\r\nRCPT TO:<x@evil.example>", "S", "", ""},
      {"a@b", "Alarm\nBcc: x@evil.example", "", ""},
      {"a@b", "S\r", "", ""},
      {"a@b", "S", "c@d\n", ""},
      {"a@b", "S", "", "e@f\x01"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(CreateSendMailFile(r.to, r.subject, "B", r.cc, r.bcc, nullptr, 0), kMailBadHeadText)
        << r.to << "|" << r.subject;
  }
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
  // A tab, and line breaks in the body, are fine.
  ASSERT_EQ(CreateSendMailFile("a@b", "Line\t1", "one\r\ntwo\n", nullptr, nullptr, nullptr, 0), kMailQueued);
  EXPECT_FALSE(take_queued(world).empty());

  // A refused setting is a failure, not a success with nothing written.
  world.write_settings("", "/log/");
  RecordingBox box;
  EXPECT_EQ(CreateSendMailFile("a@b", "S", "B", nullptr, nullptr, nullptr, 0), kMailNoFolder);
  EXPECT_EQ(box.shown.size(), 1u);
}

// The mail manager refuses a send-mail file above kSendMailFileMax (and,
// with RETRYFLAG 0, deletes it): the queue refuses to make one and
// writes nothing. The file is counted as the mail manager counts it: the
// list of attachments is in it, their contents are not.
//
// Each case hands the library a body of up to 33 MB. The test's own work
// stays small beside the library's, so that a loaded machine does not
// stretch it past its time limit: the body is one buffer, cut or grown to
// each case's length, and a queued file is measured rather than read
// back.
TEST(MaillinkApi, AMailLargerThanTheMailManagerTakesIsRefused) {
  MailWorld world;
  const fs::path big = world.work / "big.bin";
  testsupport::write_file(big, "");
  fs::resize_file(big, mailfiles::kSendMailFileMax + (std::uintmax_t{8} << 20));  // sparse
  const std::string list = (world.work / "data" / "trend.csv").string();
  // The file without a body: header, directory, six counts, "a@b", "S".
  const std::uintmax_t bare = 32 + 6 * 6 + 6 * 4 + 3 + 1;
  const std::uintmax_t room = mailfiles::kSendMailFileMax - bare;
  const std::uintmax_t far_above = room + (std::uintmax_t{1} << 20);
  const struct {
    const char* what;
    std::uintmax_t body;
    std::string attachments;
    int result;
  } cases[] = {
      {"at the limit", room, "", kMailQueued},
      {"one byte above", room + 1, "", kMailTooLarge},
      {"far above", far_above, "", kMailTooLarge},
      {"the list of attachments takes it above", room - list.size() + 1, list, kMailTooLarge},
      {"the list of attachments up to the limit", room - list.size(), list, kMailQueued},
      {"an attachment larger than the limit", 100, big.string(), kMailQueued},
  };
  std::string body;
  body.reserve(static_cast<std::size_t>(far_above));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    body.resize(static_cast<std::size_t>(c.body), 'x');
    EXPECT_EQ(CreateSendMailFile("a@b", "S", body.c_str(), nullptr, nullptr, c.attachments.c_str(), 0), c.result);
    const auto files = MailWorld::files_in(world.queue);
    if (c.result == kMailTooLarge) {
      EXPECT_TRUE(files.empty()) << "nothing is written, not even a temporary file";
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".msd");
    const std::uintmax_t size = fs::file_size(world.queue / files[0]);
    fs::remove(world.queue / files[0]);
    EXPECT_LE(size, mailfiles::kSendMailFileMax);
    EXPECT_EQ(size, bare + c.body + c.attachments.size());
  }
}

}  // namespace
