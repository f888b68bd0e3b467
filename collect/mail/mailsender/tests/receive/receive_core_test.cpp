// The receive pass's core over a POP3 server in memory: what each kind of
// mail becomes (golden received-mail files), hostile mails, the ledger
// that keeps a mail from being applied twice, and a server without UIDL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "fake_pop3.h"
#include "mailfiles/address_files.h"
#include "platform/text.h"
#include "receive/command_mail.h"
#include "receive/ledger.h"
#include "receive/mime_decode.h"
#include "receive/receive_pass.h"
#include "support/mail_world.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using mailsender_test::FakePop3;
using mailsender_test::MailWorld;
using mailsender_test::PassRig;

// Folder of the golden inputs (.eml) and expected received-mail files (.mrv), fixed at build time
// by the MAILRECEIVE_GOLDEN definition.
const fs::path kGolden = fs::path(MAILRECEIVE_GOLDEN);

std::string read_bytes(const fs::path& file) {
  // A file that cannot be opened reads as an empty string, not an error, so a missing golden file
  // shows up as a mismatch.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below `folder`, by its path from there.
std::map<std::string, std::string> tree(const fs::path& folder) {
  // Maps each regular file's path relative to `folder` to its bytes; folders themselves are left
  // out, and any directory error ends the walk quietly with what was gathered so far.
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = read_bytes(it->path());
  }
  return files;
}

std::vector<fs::path> mrv_files(const fs::path& folder) {
  // Only the top level of `folder` is read, and a missing folder gives an empty list because the
  // error_code overload never throws; sorting keeps the order stable between runs.
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".mrv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int count_of(const std::string& text, const std::string& what) {
  // Each search restarts one byte after the last hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A mail world with a permitted-sender list, and a receive pass on it.
struct ReceiveRig {
  // By default the filter is on with one whole address padded by blanks and one domain entry, so
  // trimming and domain matching are exercised. A list with the filter off and no entries writes
  // no file at all.
  explicit ReceiveRig(mailfiles::PermittedSenders permitted = {true, {" boss@ok.example ", "@plant.example"}}) {
    if (permitted.use_filter || !permitted.entries.empty()) {
      EXPECT_EQ(mailfiles::WritePermitAddrFile(world.work, permitted), mailfiles::kAddressFileOk);
    }
    // The permitted-sender file is written before the rig and the pass are built on the same
    // world.
    rig = std::make_unique<PassRig>(world, true);
    pass = std::make_unique<mailsender::ReceivePass>(rig->context);
  }
  fs::path receive() const { return world.queue / "Receive"; }
  fs::path receive_log() const { return world.log / "Receive"; }
  // Returns the pass's own status: the tests expect 0 after a full pass and -1 when the session
  // reports a broken connection.
  int run() { return pass->CreateReceiveMail(server); }

  // Members are built in declaration order and destroyed in reverse, so `world` exists before the
  // constructor body uses it, and `pass`, which holds `rig->context`, is destroyed before `rig`.
  MailWorld world;
  std::unique_ptr<PassRig> rig;
  std::unique_ptr<mailsender::ReceivePass> pass;
  FakePop3 server;
};

// Head and body are separated by the blank line a mail needs, and the body ends with CRLF.
std::string mail(const std::string& head, const std::string& body) { return head + "\r\n\r\n" + body + "\r\n"; }

TEST(ReceiveCore, EachKindOfMailBecomesItsGoldenFile) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"01_command_with_blanks", true},  {"02_v1g_only", false},
      {"03_v12345_only", false},         {"04_domain_entry", true},
      {"05_subdomain_refused", false},   {"06_subject_words", true},
      {"07_own_attachment", true},       {"08_refused_attachment", false},
      {"09_command_in_head_only", false}, {"10_mail_manager_format", true},
      {"11_nested_alternative", true},
  };
  ReceiveRig r;
  // FakePop3 numbers messages by position and gives them uid-1, uid-2 and so on, so case i becomes
  // mail i+1.
  for (const Case& c : cases) r.server.add(read_bytes(kGolden / (std::string(c.name) + ".eml")));
  ASSERT_EQ(r.run(), 0) << r.pass->error_text();
  // Deletions the pass marked take effect only here, so `left` below holds exactly what the pass
  // did not delete.
  r.server.quit();

  const std::vector<fs::path> made = mrv_files(r.receive());
  std::map<int, fs::path> by_number;
  // The characters of the stem after the first 14 are read as the mail's number on the server; the
  // test relies on that, so a stem ending in 007 maps to mail 7.
  for (const fs::path& file : made) by_number[std::stoi(file.stem().string().substr(14))] = file;
  // With the variable set, each golden .mrv is overwritten with the new output before the
  // comparison, which then passes by construction; this refreshes the golden files.
  const bool update = std::getenv("PLCSUITE_UPDATE_GOLDEN") != nullptr;
  std::set<std::string> left;
  for (const auto& m : r.server.mailbox) left.insert(m.text);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int number = static_cast<int>(i) + 1;
    // Each accepted mail yields exactly one .mrv and each refused one none.
    ASSERT_EQ(by_number.count(number), c.accepted ? 1u : 0u);
    // Accepted mails are deleted on the server; refused ones stay.
    EXPECT_EQ(left.count(read_bytes(kGolden / (std::string(c.name) + ".eml"))), c.accepted ? 0u : 1u);
    if (!c.accepted) continue;
    const fs::path golden = kGolden / (std::string(c.name) + ".mrv");
    const std::string got = read_bytes(by_number[number]);
    if (update) std::ofstream(golden, std::ios::binary) << got;
    EXPECT_EQ(got, read_bytes(golden)) << platform::cp932_to_utf8_lossy(got);
    struct stat st;
    ASSERT_EQ(::stat(by_number[number].c_str(), &st), 0);
    // Received-mail files are readable by their owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Cases 01, 04, 06, 07, 10 and 11 are the six accepted ones.
  EXPECT_EQ(made.size(), 6u);

  // The files of the accepted mails, byte for byte, each in its mail's folder.
  const std::string own = by_number[7].stem().string();
  EXPECT_EQ(read_bytes(r.receive_log() / own / "data.bin"), read_bytes(kGolden / "07_own_attachment.data.bin"));
  const std::string manager = by_number[10].stem().string();
  // Attachment names are stored as CP932 bytes, so the expected name is converted first; the
  // optional is dereferenced since the literal must convert.
  const std::string csv_name = *platform::utf8_to_cp932("報告 ①.csv");
  EXPECT_EQ(read_bytes(r.receive_log() / manager / csv_name), "a,b\r\n1,2\r\n");
  struct stat st;
  ASSERT_EQ(::lstat((r.receive_log() / own).c_str(), &st), 0);
  // lstat checks the folder itself, not a link target, and expects owner-only access.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing but the received-mail files and the ledger stays in the
  // receive folder, and no folder of a refused mail.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(r.receive())) names.insert(entry.path().filename().string());
  // The one extra entry is the ledger, Received.keys.
  EXPECT_EQ(names.size(), made.size() + 1);
  EXPECT_TRUE(names.count("Received.keys"));
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(r.receive_log())) folders.insert(entry.path().filename().string());
  EXPECT_EQ(folders, (std::set<std::string>{own, manager}));
  // Each refusal is one line of the error log, with its reason and sender.
  const std::string log = r.world.error_log();
  // Five refused cases: three without a command line and two senders outside the list, 3 + 1 + 1.
  EXPECT_EQ(count_of(log, "RECEIVE-REFUSED"), 5) << log;
  EXPECT_EQ(count_of(log, "no event command line"), 3) << log;
  EXPECT_EQ(count_of(log, "not a permitted sender; sender x@evil.plant.example"), 1) << log;
  EXPECT_EQ(count_of(log, "not a permitted sender; sender stranger@else.example"), 1) << log;

  // The next pass fetches nothing again: the refused mails are known.
  r.server.commands.clear();
  ASSERT_EQ(r.run(), 0) << r.pass->error_text();
  EXPECT_EQ(r.server.count("RETR"), 0);
  EXPECT_EQ(mrv_files(r.receive()).size(), made.size());
  // No new refusal lines: mails already in the ledger are not logged again.
  EXPECT_EQ(count_of(r.world.error_log(), "RECEIVE-REFUSED"), 5);
}

TEST(ReceiveCore, HostileMailsStayInsideTheReceiveFolders) {
  const std::string from = "From: boss@ok.example\r\nSubject: s";
  const std::string command = "V1-1";
  // Ten thousand parts, far past the 100-part limit the refusal reason names.
  std::string many_parts = "From: boss@ok.example\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (int i = 0; i < 10000; ++i) many_parts += "--b\r\nContent-Type: text/plain\r\n\r\nV1-1\r\n";
  many_parts += "--b--\r\n";
  // Builds a mail with a command part and one attachment whose name parameter is under test; the
  // attachment body is expected to arrive as "ABC".
  auto with_file = [&](const std::string& name_parameter) {
    return from + "\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nV1-1\r\n--b\r\n" +
           "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n" +
           "Content-Disposition: attachment; " + name_parameter + "\r\n\r\nQUJD\r\n--b--\r\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::uint64_t listed = 0;
    // A case with a reason is refused; one without is accepted, and a null `file` means its folder
    // is not inspected.
    const char* reason = nullptr;       // refused with this reason
    const char* file = nullptr;         // accepted, with this file in the mail's folder
  };
  const std::vector<Case> cases = {
      {"no From", mail("Subject: s", command), 0, "no From line"},
      {"two From lines", mail(from + "\r\nFrom: boss@ok.example", command), 0, "more than one From line"},
      {"an address as display name", mail("From: boss@ok.example <x@evil.example>", command), 0,
       "the From line holds no single plain address"},
      {"a quoted display name with a permitted address", mail("From: \"boss@ok.example\" <x@evil.example>", command),
       0, "not a permitted sender"},
      {"two addresses", mail("From: boss@ok.example, x@evil.example", command), 0,
       "the From line holds no single plain address"},
      {"over the size cap", mail(from, command), std::uint64_t{33} << 20, "larger than 32 MiB"},
      {"10,000 parts", many_parts, 0, "more than 100 MIME parts"},
      {"a line over 64 KiB", mail(from, std::string(70000, 'x') + "\r\n" + command), 0, "a line longer than 64 KiB"},
      {"a parent folder in the name", with_file("filename=\"../x\""), 0, nullptr, "x"},
      {"an absolute path", with_file("filename=\"/etc/passwd\""), 0, nullptr, "passwd"},
      {"a backslash path", with_file("filename=\"a\\\\b\""), 0, nullptr, "b"},
      {"control bytes", with_file("filename=\"a\x01\x1b" "b\r.txt\""), 0, nullptr, "ab.txt"},
      {"a name of 300 bytes", with_file("filename=\"" + std::string(300, 'n') + ".log\""), 0, nullptr, "long"},
      {"only dots", with_file("filename=\"..\""), 0, nullptr, "attachment1"},
      {"an encoded word of 10,000 characters",
       mail(from + "\r\nX-Long: =?ISO-2022-JP?B?" + std::string(10000, 'Q') + "?=", command), 0, nullptr, nullptr},
      {"an encoded word without its end", mail(from + "\r\nX-Open: =?ISO-2022-JP?B?GyRCRnw", command), 0, nullptr,
       nullptr},
      {"a JIS stretch without its end", mail(from + "\r\nSubject: \x1b$BF|", "\x1b$BF|\r\n" + command), 0, nullptr,
       nullptr},
  };
  ReceiveRig r;
  for (const Case& c : cases) {
    r.server.add(c.text);
    // `back()` is the message just added; a listed size of 0 keeps its real size.
    r.server.mailbox.back().listed_size = c.listed;
  }
  // Snapshot of the work folder, compared after the pass to prove it was left alone.
  const auto outside_before = tree(r.world.top / "work");
  ASSERT_EQ(r.run(), 0) << r.pass->error_text();
  const auto made = mrv_files(r.receive());
  std::map<int, fs::path> by_number;
  for (const fs::path& file : made) by_number[std::stoi(file.stem().string().substr(14))] = file;
  const std::string log = r.world.error_log();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const int number = static_cast<int>(i) + 1;
    if (c.reason != nullptr) {
      EXPECT_EQ(by_number.count(number), 0u);
      // The key in the log line is uid-N with N equal to the mail number, because the fake assigns
      // uids in the order mails are added.
      EXPECT_EQ(count_of(log, "[uid-" + std::to_string(number) + "] " + c.reason), 1) << log;
      continue;
    }
    ASSERT_EQ(by_number.count(number), 1u) << log;
    if (c.file == nullptr) continue;
    const fs::path folder = r.receive_log() / by_number[number].stem();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    // "long" is a marker: the 300-byte name must be cut to at most kAttachmentNameMax bytes and
    // still end in .log.
    if (std::string(c.file) == "long") {
      EXPECT_LE(files[0].size(), mailsender::kAttachmentNameMax);
      EXPECT_TRUE(files[0].ends_with(".log")) << files[0];
    } else {
      EXPECT_EQ(files[0], c.file);
    }
    EXPECT_EQ(read_bytes(folder / files[0]), "ABC");
  }
  // The eight refused cases are the ones from "no From" through "a line over 64 KiB".
  EXPECT_EQ(count_of(log, "RECEIVE-REFUSED"), 8) << log;
  // Nothing was written outside the receive folders and the log.
  EXPECT_EQ(tree(r.world.top / "work"), outside_before);
  // Any path outside the receive folders and the work folder, other than the log and queue folders
  // themselves and the error log file, fails the check.
  for (const auto& entry : fs::recursive_directory_iterator(r.world.top)) {
    const std::string path = entry.path().string();
    const bool inside = path.starts_with(r.receive().string()) || path.starts_with(r.receive_log().string()) ||
                        path.starts_with((r.world.top / "work").string()) || entry.path() == r.receive() ||
                        entry.path() == r.world.log / "maillinkErr.Log" || entry.path() == r.world.log ||
                        entry.path() == r.world.queue;
    EXPECT_TRUE(inside) << path;
  }
}

TEST(ReceiveCore, TheDecodedTextOfHostileWordsStaysBounded) {
  const mailsender::DecodedMail decoded = mailsender::DecodeMime(
      mail("From: a@b\r\nX-Long: =?ISO-2022-JP?B?" + std::string(10000, 'Q') + "?=\r\nX-Open: =?ISO-2022-JP?B?GyRC",
           "\x1b$BF|"),
      "%1");
  // Three head lines remain: From, X-Long and X-Open.
  ASSERT_EQ(decoded.head.size(), 3u);
  EXPECT_LE(decoded.head[1].size(), 10000u);
  // An encoded word with no closing marker is kept as raw text rather than decoded.
  EXPECT_EQ(decoded.head[2], "X-Open: =?ISO-2022-JP?B?GyRC");
  // The JIS stretch without its end still yields its decoded two bytes and nothing more.
  EXPECT_EQ(decoded.body, std::vector<std::string>{"\x93\xfa"});
}

// A name's bytes count as whole characters: a lead byte without a valid
// second byte is dropped, so neither a control byte nor a separator can
// hide behind one.
TEST(ReceiveCore, AttachmentNamesAreReadAsWholeCharacters) {
  // Each name goes through SafeAttachmentName with 1 as its second argument; when no character
  // survives, the expected result is attachment1.
  const struct {
    const char* what;
    std::string name;
    std::string safe;
  } cases[] = {
      {"a lead byte before a control byte", "\x84\x0f", "attachment1"},
      {"a lead byte before a slash", "a\x84/b.txt", "b.txt"},
      {"a lead byte before DEL", "\x81\x7fz.csv", "z.csv"},
      {"a lead byte at the end", "log.csv\x88", "log.csv"},
      {"a two-byte character whose second byte is a backslash", "\x95\x5c.csv", "\x95\x5c.csv"},
      {"a two-byte character before a control byte", "\x93\xfa\x01\x96\x7b.txt", "\x93\xfa\x96\x7b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mailsender::SafeAttachmentName(c.name, 1), c.safe);
  }
}

// Three ways the list can fail to permit anyone; each must refuse the one mail and log its reason
// exactly once.
TEST(ReceiveCore, DenyByDefault) {
  struct Case {
    const char* what;
    mailfiles::PermittedSenders list;
    bool write;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"the filter off", {false, {"boss@ok.example"}}, true, "the permitted-sender filter is off"},
      {"no list", {}, false, "the permitted-sender list cannot be read"},
      {"an empty list", {true, {}}, true, "not a permitted sender"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailWorld world;
    if (c.write) {
      ASSERT_EQ(mailfiles::WritePermitAddrFile(world.work, c.list), mailfiles::kAddressFileOk);
    }
    PassRig rig(world, true);
    mailsender::ReceivePass pass(rig.context);
    FakePop3 server;
    server.add(mail("From: boss@ok.example", "V1-1"));
    ASSERT_EQ(pass.CreateReceiveMail(server), 0);
    EXPECT_TRUE(mrv_files(world.queue / "Receive").empty());
    EXPECT_EQ(count_of(world.error_log(), c.reason), 1) << world.error_log();
  }
}

TEST(ReceiveCore, PermittedSendersMatchWholeAddressesOrDomains) {
  // Entries mix case, surrounding blanks, a domain with and without "@", and an empty entry; the
  // cases show matching ignores case and blanks, takes a domain entry only for that exact domain
  // (no subdomain), and matches nothing with the empty entry.
  const mailfiles::PermittedSenders list{true, {"Boss@OK.example", " @plant.example", "factory.example ", ""}};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"boss@ok.example", true},        {"BOSS@ok.EXAMPLE", true},       {"xboss@ok.example", false},
      {"boss@ok.example.evil", false},  {"night@plant.example", true},    {"n@sub.plant.example", false},
      {"a@factory.example", true},      {"a@xfactory.example", false},   {"factory.example", false},
      {"boss@ok.example@evil", false},  {"", false},
  };
  for (const auto& [address, permitted] : cases) {
    EXPECT_EQ(mailsender::IsPermittedSender(address, list), permitted) << address;
  }
  // With the filter off, even a listed address is refused.
  EXPECT_FALSE(mailsender::IsPermittedSender("boss@ok.example", {false, list.entries}));

  // ParseFromAddress yields an address only for exactly one plain address; display names, quoted
  // commas, comments and encoded words are allowed, while groups, unclosed quotes and a second
  // address give nullopt.
  const std::vector<std::pair<std::string, std::optional<std::string>>> from = {
      {"boss@ok.example", "boss@ok.example"},
      {"Boss <boss@ok.example>", "boss@ok.example"},
      {"\"Boss, Ltd.\" <boss@ok.example> (day shift)", "boss@ok.example"},
      {"=?UTF-8?B?5bel5aC0?= <boss@ok.example>", "boss@ok.example"},
      {"boss@ok.example <x@evil.example>", std::nullopt},
      {"<boss@ok.example> <x@evil.example>", std::nullopt},
      {"<boss@ok.example> x@evil.example", std::nullopt},
      {"Group: boss@ok.example;", std::nullopt},
      {"\"unclosed <boss@ok.example>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, address] : from) EXPECT_EQ(mailsender::ParseFromAddress(value), address) << value;
}

// Whichever command fails, the second pass must end with two files and an empty mailbox, so a mail
// taken before the break is deleted, not turned into a second file; without UIDL the ledger keys
// come from the mail's hash.
TEST(ReceiveCore, NoMailIsAppliedTwiceWhateverBreaksOff) {
  struct Case {
    const char* what;
    std::string fail_at;
    bool uidl;
  };
  const std::vector<Case> cases = {
      {"the connection lost at RETR", "RETR 2", true},
      {"the connection lost at DELE", "DELE 1", true},
      {"the connection lost at RETR, no UIDL", "RETR 2", false},
      {"the connection lost at DELE, no UIDL", "DELE 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiveRig r;
    r.server.uidl = c.uidl;
    r.server.add(mail("From: boss@ok.example\r\nSubject: one", "V1-1"));
    r.server.add(mail("From: boss@ok.example\r\nSubject: two", "V2-1"));
    r.server.fail_at = c.fail_at;
    EXPECT_EQ(r.run(), -1);
    // The session's error text reaches error_text() unchanged.
    EXPECT_EQ(r.pass->error_text(), "connection lost at " + c.fail_at + "\r\n");
    // A broken conversation forgets the DELE marks, as a server does without QUIT.
    r.server.cut();  // the deletions never took effect
    r.server.fail_at.reset();
    ASSERT_EQ(r.run(), 0) << r.pass->error_text();
    r.server.quit();
    EXPECT_EQ(mrv_files(r.receive()).size(), 2u);
    EXPECT_TRUE(r.server.mailbox.empty());
    // And once more: nothing left, nothing new.
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(mrv_files(r.receive()).size(), 2u);
  }
}

TEST(ReceiveCore, APassCompletesWhatAnEarlierOneLeft) {
  ReceiveRig r;
  fs::create_directories(r.receive());
  fs::create_directories(r.receive_log() / "20240102030405009");
  // A recorded mail whose decoded file waits, and the files of one that
  // never was recorded.
  mailsender::Ledger ledger(r.receive() / mailsender::kLedgerName);
  // The entry records uid-7 as accepted with the stem of its decoded file, as left by a pass that
  // stopped before writing the .mrv.
  ledger.record("uid-7", {true, 1, "20240102030405001"});
  ASSERT_TRUE(ledger.save());
  testsupport::write_file(r.receive() / "20240102030405001.$$$", "head\r\n\r\nV1-1\r\n");
  // The files and folder of stem ...009 belong to no ledger entry and are expected to be removed.
  testsupport::write_file(r.receive() / "20240102030405009.$$$", "half");
  testsupport::write_file(r.receive() / "20240102030405009.tmp", "half");
  r.server.add(mail("From: boss@ok.example", "V1-1"), "uid-7");
  ASSERT_EQ(r.run(), 0) << r.pass->error_text();
  r.server.quit();
  EXPECT_EQ(MailWorld::files_in(r.receive()),
            (std::vector<std::string>{"20240102030405001.mrv", "Received.keys"}));
  EXPECT_FALSE(fs::exists(r.receive_log() / "20240102030405009"));
  // The recorded mail was deleted, not taken again.
  EXPECT_TRUE(r.server.mailbox.empty());
  // No RETR: the ledger alone lets the pass delete uid-7 on the server.
  EXPECT_EQ(r.server.count("RETR"), 0);
}

TEST(ReceiveCore, TheLedgerForgetsWhatTheServerNoLongerHolds) {
  ReceiveRig r;
  r.server.add(mail("From: boss@ok.example", "V1-1"), "kept");
  r.server.add(mail("From: boss@ok.example", "nothing"), "refused");
  ASSERT_EQ(r.run(), 0);
  mailsender::Ledger ledger(r.receive() / mailsender::kLedgerName);
  ASSERT_TRUE(ledger.load());
  // Both the accepted and the refused mail are recorded, the latter because its body holds no
  // command.
  EXPECT_EQ(ledger.entries().size(), 2u);
  EXPECT_TRUE(ledger.find("kept")->accepted);
  EXPECT_FALSE(ledger.find("refused")->accepted);
  r.server.quit();  // "kept" goes
  ASSERT_EQ(r.run(), 0);
  ASSERT_TRUE(ledger.load());
  // After "kept" leaves the server, its entry is dropped; "refused" stays because the server still
  // holds it.
  EXPECT_EQ(ledger.entries().size(), 1u);
  EXPECT_TRUE(ledger.find("refused") != nullptr);
  struct stat st;
  ASSERT_EQ(::stat((r.receive() / mailsender::kLedgerName).c_str(), &st), 0);
  // The rewritten ledger is readable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Without UIDL a key leaves after the record days, and never before a week.
  ReceiveRig h;
  h.server.uidl = false;
  h.server.add(mail("From: boss@ok.example", "nothing"));
  ASSERT_EQ(h.run(), 0);
  mailsender::Ledger hashed(h.receive() / mailsender::kLedgerName);
  ASSERT_TRUE(hashed.load());
  ASSERT_EQ(hashed.entries().size(), 1u);
  // Without UIDL the key is a hash with the sha256: prefix.
  EXPECT_TRUE(hashed.entries().begin()->first.starts_with("sha256:"));
  h.rig->clock.advance(std::chrono::hours(24 * 6));
  ASSERT_EQ(h.run(), 0);
  ASSERT_TRUE(hashed.load());
  // After six days the key is still kept, so the refusal is not logged again.
  EXPECT_EQ(hashed.entries().size(), 1u);
  EXPECT_EQ(count_of(h.world.error_log(), "RECEIVE-REFUSED"), 1);
  h.rig->clock.advance(std::chrono::hours(24 * 2));
  ASSERT_EQ(h.run(), 0);
  // After eight days in all the key is gone, the mail is seen as new, and a second refusal line
  // appears.
  EXPECT_EQ(count_of(h.world.error_log(), "RECEIVE-REFUSED"), 2);
}

TEST(ReceiveCore, LedgerLinesReadBackAndBrokenOnesAreSkipped) {
  const mailsender::LedgerEntries entries = {
      {"uid-1", {true, 1700000000, "20240102030405001"}},
      {"sha256:00ff", {false, 5, ""}},
  };
  // Formatting then parsing gives back the same entries.
  EXPECT_EQ(mailsender::ParseLedger(mailsender::FormatLedger(entries)), entries);
  std::size_t damaged = 99;
  EXPECT_EQ(mailsender::ParseLedger("A 1 - uid-1\r\nX 1 - uid-2\r\nA one - uid-3\r\nA 1 -\r\nR 2 - a b\r\n\r\n",
                                    &damaged),
            (mailsender::LedgerEntries{{"uid-1", {true, 1, ""}}}));
  // `damaged` starts at 99 to show the parser overwrites it.
  EXPECT_EQ(damaged, 4u);  // the empty line is no damage
  mailsender::ParseLedger(mailsender::FormatLedger(entries), &damaged);
  EXPECT_EQ(damaged, 0u);
}

// A damaged ledger is said once, kept as it was, and written anew from
// the lines that could be read: what they name is still not taken again.
TEST(ReceiveCore, ADamagedLedgerIsSaidAndKept) {
  ReceiveRig r;
  fs::create_directories(r.receive());
  // One readable line, then a garbage line and a truncated one: two lines that cannot be read.
  const std::string damaged = "A 1700000000 - uid-1\r\n\x01\x13garbage after a crash\r\nA 17000";
  testsupport::write_file(r.receive() / mailsender::kLedgerName, damaged);
  r.server.add(mail("From: boss@ok.example", "V1-1"), "uid-1");
  r.server.add(mail("From: boss@ok.example", "V2-1"), "uid-2");
  ASSERT_EQ(r.run(), 0) << r.pass->error_text();
  const std::string log = r.world.error_log();
  EXPECT_EQ(count_of(log, "LEDGER-ERROR [Received.keys]"), 1) << log;
  EXPECT_EQ(count_of(log, "2 lines cannot be read"), 1) << log;
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(r.receive())) {
    if (entry.path().filename().string().starts_with("Received.keys.damaged-")) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  // The damaged ledger is kept byte for byte in one copy whose name starts with
  // Received.keys.damaged-.
  EXPECT_EQ(read_bytes(copies[0]), damaged);
  // uid-1 was recorded in a line that could be read: not taken again.
  EXPECT_EQ(mrv_files(r.receive()).size(), 1u);
  mailsender::Ledger ledger(r.receive() / mailsender::kLedgerName);
  ASSERT_TRUE(ledger.load());
  // The new ledger holds both keys and no damaged line.
  EXPECT_EQ(ledger.damaged_lines(), 0u);
  EXPECT_TRUE(ledger.find("uid-1") != nullptr && ledger.find("uid-2") != nullptr);
  // The ledger is whole again: nothing more is said.
  ASSERT_EQ(r.run(), 0);
  // A second pass adds no LEDGER-ERROR line, since the ledger now reads cleanly.
  EXPECT_EQ(count_of(r.world.error_log(), "LEDGER-ERROR"), 1);
}

}  // namespace
