// Queueing mail: the names of one second, folders the settings leave out,
// and writers of other processes that queue at once or die half-way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail_world.h"
#include "mailfiles/send_mail_file.h"
#include "maillink/maillink.h"
#include "queue/mail_queue.h"
#include "testsupport/child.h"

namespace {

namespace fs = std::filesystem;
using maillink_test::MailWorld;
using maillink_test::RecordingBox;

// One fixed second for every queue_mail call in this file, so the names it picks are known in
// advance and name_of can spell them.
constexpr const char* kStamp = "20240102030405";

// Spells a name as queue_mail does: serial 7 gives "Send" + kStamp + "007.msd", 26 bytes with the
// terminator.
std::string name_of(int serial) {
  char text[40];
  std::snprintf(text, sizeof text, "Send%s%03d.msd", kStamp, serial);
  return text;
}

// Only the body varies, so tests tell mails apart by comparing file bytes with
// encode_send_mail_file of the same mail.
mailfiles::SendMail mail_with_body(std::string body) {
  mailfiles::SendMail mail;
  mail.to = "ops@example.com";
  mail.subject = "Alarm";
  mail.body = std::move(body);
  return mail;
}

// Each case plants "old" files under the listed serials in a fresh world and expects the lowest
// serial free in all three folders: with 1 queued, 2 in Retry and 3 in Send the mail takes 4; with
// 1 and 3 queued it takes the gap, 2.
TEST(MailQueue, NewNameRepeatsNoneOfTheQueueRetryOrSentFolders) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> existing;  // sub-folder, serial
    int serial;
  };
  // "queue" and "retry" are below the queue folder, "sent" below the log
  // folder; "retry-lower" is a retry folder spelled in lower case.
  const std::vector<Case> cases = {
      {"nothing queued", {}, 1},
      {"001 queued", {{"queue", 1}}, 2},
      {"001 only waiting for a retry", {{"retry", 1}}, 2},
      {"001 only sent", {{"sent", 1}}, 2},
      {"one in each folder", {{"queue", 1}, {"retry", 2}, {"sent", 3}}, 4},
      {"a gap is taken", {{"queue", 1}, {"queue", 3}}, 2},
      {"retry folder in lower case", {{"retry-lower", 1}}, 2},
  };
  for (const Case& c : cases) {
    MailWorld world;
    for (const auto& [where, serial] : c.existing) {
      const std::string w = where;
      // "retry-lower" falls to queue/retry, which queue_mail must still find through its
      // case-insensitive lookup of "Retry".
      const fs::path folder = w == "queue"   ? world.queue
                              : w == "retry" ? world.queue / "Retry"
                              : w == "sent"  ? world.log / "Send"
                                             : world.queue / "retry";
      testsupport::write_file(folder / name_of(serial), "old");
    }
    ASSERT_EQ(maillink::queue_mail(mail_with_body("b"), kStamp), kMailQueued) << c.name;
    const fs::path queued = world.queue / name_of(c.serial);
    ASSERT_TRUE(fs::exists(queued)) << c.name;
    EXPECT_EQ(testsupport::read_file(queued), *mailfiles::encode_send_mail_file(mail_with_body("b")))
        << c.name;
  }
}

TEST(MailQueue, AllNamesOfTheSecondTaken) {
  MailWorld world;
  // With all 200 serials taken the loop in queue_mail runs out; the count of 200 afterwards shows
  // its temporary file is gone, and one second later names are free again.
  for (int serial = 1; serial <= 200; ++serial) {
    testsupport::write_file(world.queue / name_of(serial), "");
  }
  EXPECT_EQ(maillink::queue_mail(mail_with_body("b"), kStamp), kMailNoFreeName);
  EXPECT_EQ(MailWorld::files_in(world.queue).size(), 200u) << "no temporary file stays";
  EXPECT_EQ(maillink::queue_mail(mail_with_body("b"), "20240102030406"), kMailQueued);
}

// A folder the settings leave empty is refused: nothing is written
// anywhere, and the user is told.
TEST(MailQueue, MissingFoldersAreRefusedAndReported) {
  struct Case {
    const char* name;
    bool work_folder;
    const char* send;  // nullptr: the queue folder of the world
    const char* log;
    int result;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no work folder", false, nullptr, nullptr, kMailNoFolder, "The work folder is not set"},
      {"no SENDFOLDER", true, "", nullptr, kMailNoFolder, "SENDFOLDER is not set"},
      {"no LOGFOLDER", true, nullptr, "", kMailNoFolder, "LOGFOLDER is not set"},
      {"queue folder cannot be made", true, "<file>/queue/", nullptr, kMailFolderFailed,
       "Creation of a directory went wrong.[Create File Name]"},
      {"log folder cannot be made", true, nullptr, "<file>/log/", kMailFolderFailed,
       "Creation of a directory went wrong.[Create File Name]"},
  };
  for (const Case& c : cases) {
    MailWorld world;
    const fs::path blocker = world.work / "plain-file";
    testsupport::write_file(blocker, "x");
    auto folder = [&](const char* given, const fs::path& fallback) {
      if (given == nullptr) return fallback.string() + "/";
      std::string text = given;
      if (text.rfind("<file>", 0) == 0) text = blocker.string() + text.substr(6);
      return text;
    };
    world.write_settings(folder(c.send, world.queue), folder(c.log, world.log));
    // An empty WORKFILE leaves queue_mail with no settings file to read.
    if (!c.work_folder) maillink_test::write_location_ini("");
    // Equal before and after, and with no name_of(1) in the current folder, these show nothing was
    // written anywhere.
    const std::vector<std::string> before = MailWorld::files_in(world.work);

    RecordingBox box;
    EXPECT_EQ(maillink::queue_mail(mail_with_body("b"), kStamp), c.result) << c.name;
    // Every refusal shows exactly one message, under the caption MAILSENDER.
    ASSERT_EQ(box.shown.size(), 1u) << c.name;
    EXPECT_EQ(box.shown[0].first, "MAILSENDER");
    EXPECT_NE(box.shown[0].second.find(c.message), std::string::npos) << box.shown[0].second;
    EXPECT_EQ(MailWorld::files_in(world.work), before) << c.name;
    EXPECT_FALSE(fs::exists(fs::current_path() / name_of(1))) << c.name;
  }
}

// Runs with and without a final separator; "q/nested" has no parent yet, so parents must be made
// too, each with owner-only permissions.
TEST(MailQueue, FoldersAreMadeOwnerOnlyWithOrWithoutAFinalSeparator) {
  for (const bool separator : {true, false}) {
    MailWorld world;
    const std::string end = separator ? "/" : "";
    world.write_settings((world.work / "q" / "nested").string() + end, (world.work / "l").string() + end);
    ASSERT_EQ(maillink::queue_mail(mail_with_body("b"), kStamp), kMailQueued);
    EXPECT_TRUE(fs::exists(world.work / "q" / "nested" / name_of(1)));
    for (const fs::path& folder : {world.work / "q" / "nested", world.work / "l"}) {
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
          << folder;
    }
  }
}

// Two processes that queue mails in the same second take distinct names,
// and every file is whole.
TEST(MailQueue, TwoProcessesInTheSameSecondNeverShareAName) {
  MailWorld world;
  // Two child processes queue 40 mails each under one stamp, so their names compete within one
  // second.
  constexpr int kEach = 40;
  testsupport::Pipe go;
  std::vector<std::unique_ptr<testsupport::Child>> writers;
  for (int w = 0; w < 2; ++w) {
    writers.push_back(std::make_unique<testsupport::Child>([&go, w] {
      // Both wait for a go signal to start together; 2 means it never came, 1 that a mail was not
      // queued.
      if (!go.receive(30000)) return 2;
      for (int i = 0; i < kEach; ++i) {
        const std::string body = "writer " + std::to_string(w) + " mail " + std::to_string(i);
        if (maillink::queue_mail(mail_with_body(body), kStamp) != kMailQueued) return 1;
      }
      return 0;
    }));
  }
  go.send();
  go.send();
  for (auto& writer : writers) EXPECT_EQ(writer->wait(60000), 0);

  const std::vector<std::string> files = MailWorld::files_in(world.queue);
  // Serials 1 to 80 with no gap, and contents equal as a set to the 80 encoded mails: no name
  // shared, no mail lost or written twice.
  ASSERT_EQ(files.size(), 2u * kEach);
  std::set<std::string> expected;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kEach; ++i) {
      expected.insert(*mailfiles::encode_send_mail_file(
          mail_with_body("writer " + std::to_string(w) + " mail " + std::to_string(i))));
    }
  }
  std::set<std::string> found;
  for (int serial = 1; serial <= 2 * kEach; ++serial) {
    found.insert(testsupport::read_file(world.queue / name_of(serial)));
  }
  EXPECT_EQ(found, expected);
}

// The hook is a plain function pointer and cannot capture, so it reaches the pipe through this
// global.
testsupport::Pipe* g_reached_mid_write = nullptr;

// Runs after the header is written: tells the parent, then sleeps until killed, leaving the file
// half-written.
void stop_mid_write() {
  g_reached_mid_write->send();
  for (;;) ::pause();
}

// A writer that dies half-way leaves no send-mail file: the mail manager
// never takes half a mail. The next mail gets the first name.
TEST(MailQueue, WriterKilledMidWriteLeavesNoSendMailFile) {
  MailWorld world;
  testsupport::Pipe reached;
  g_reached_mid_write = &reached;
  testsupport::Child writer([] {
    maillink::testing::set_mid_write_hook(stop_mid_write);
    maillink::queue_mail(mail_with_body(std::string(100000, 'x')), kStamp);
    return 0;
  });
  ASSERT_TRUE(reached.receive(30000));
  writer.kill();
  // The child must end by the kill, reported as 128 + SIGKILL.
  EXPECT_EQ(writer.wait(30000), 128 + SIGKILL);

  // Only temporary ".tmp" files may remain, none under a send-mail name.
  for (const std::string& name : MailWorld::files_in(world.queue)) {
    EXPECT_EQ(fs::path(name).extension(), ".tmp") << name;
  }
  // The leftover temporary file blocks no serial, so the next mail still takes 001.
  ASSERT_EQ(maillink::queue_mail(mail_with_body("b"), kStamp), kMailQueued);
  EXPECT_TRUE(fs::exists(world.queue / name_of(1)));
}

}  // namespace
