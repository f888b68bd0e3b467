// The modem exports against the stand-in manager: what each sends, and
// what it makes of the manager's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "modem/modem_requests.h"
#include "plclink/modem.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using testsupport::ScriptRule;

// A status text as the manager stores it: the code text, and the caller's
// number at offset 200.
std::string ring_reply(const std::string& number) {
  // The leading "2" plus 199 spaces puts the number at offset 200, so ring_reply("0312345678") is
  // 210 characters with the digits at offsets 200 to 209.
  return "2" + std::string(199, ' ') + number;
}

// frames() returns every logged request in the order it was sent; this keeps that order and drops
// all but one kind, so the tests can count status requests without counting dials or hang-ups.
std::vector<testsupport::LoggedRequest> of_kind(const std::vector<testsupport::LoggedRequest>& all,
                                                std::uint32_t kind) {
  std::vector<testsupport::LoggedRequest> picked;
  for (const auto& r : all) {
    if (r.kind == kind) picked.push_back(r);
  }
  return picked;
}

using ModemRequestsTest = ScriptedManagerTest;

TEST_F(ModemRequestsTest, DialAndHangUpSendTheirTextsUnderTheLocks) {
  // The single scripted answer makes the dial fail with kErrModemDial, so the lock depth check
  // below shows the lock is given back on the error path too.
  start({{"30", "", "", kErrModemDial}});
  EXPECT_EQ(QorTelOpen(&record_, "ATDT0123"), kErrModemDial);
  EXPECT_EQ(+manager_block(kManager)->lock_depth, 0) << "the transaction lock is given back";
  EXPECT_EQ(QorTelClose(&record_, "ATZ"), 0);
  // A null hang-up text is not an error: it is sent, and the third frame carries an empty text.
  EXPECT_EQ(QorTelClose(&record_, nullptr), 0);
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].kind, REQ_DIAL);
  EXPECT_EQ(sent[0].text, "ATDT0123");
  EXPECT_EQ(sent[1].kind, REQ_HANGUP);
  EXPECT_EQ(sent[1].text, "ATZ");
  EXPECT_EQ(sent[2].text, "");

  // A record whose task number is 0 counts as not open. The argument checks below must all return
  // before anything is sent, which the unchanged count of three frames confirms.
  OpenRecord closed = record_;
  closed.task_number = 0;
  EXPECT_EQ(QorTelOpen(&closed, "ATDT0123"), kErrTaskNotOpen);
  EXPECT_EQ(QorTelClose(&closed, ""), kErrTaskNotOpen);
  EXPECT_EQ(QorTelOpen(nullptr, "ATDT0123"), kErrBadArgument);
  EXPECT_EQ(QorTelOpen(&record_, nullptr), kErrBadArgument);
  EXPECT_EQ(frames().size(), 3u);
}

TEST_F(ModemRequestsTest, StatusTextAndTheConnectionCheck) {
  // The six answers are used in order: the first two by the QorTelAlarm calls, the other four by
  // the QorTelRecCheck calls.
  start({{"35", "", "2", 1},
         {"35", "", "", kErrManagerGone},
         {"35", "", "10", 2},
         {"35", "", "CONNECT", 7},
         {"35", "", "3", 1},
         {"35", "", "", 0}});
  // The buffer is filled with 'z' first, so the check shows exactly two bytes were written: the
  // text "2" and its terminator.
  char out[8] = "zzzzzzz";
  EXPECT_EQ(QorTelAlarm(&record_, 2, out, 0), 1);
  EXPECT_EQ(std::string(out, 2), std::string("2\0", 2));
  std::strcpy(out, "zzzzzzz");
  EXPECT_EQ(QorTelAlarm(&record_, 2, out, 1), kErrManagerGone);
  EXPECT_STREQ(out, "zzzzzzz") << "an error leaves the buffer alone";
  const auto statuses = of_kind(frames(), REQ_MODEM_STATUS);
  ASSERT_EQ(statuses.size(), 2u);
  // An alarm mode of 0 leaves the request flags at 0, while mode 1 sets kRequestAlarmMode1.
  EXPECT_EQ(statuses[0].flags, 0u);
  EXPECT_EQ(statuses[1].flags, kRequestAlarmMode1) << "mode 1";

  // Only "10" and "CONNECT" count as connected. A record with no task, or a null one, reads as 0
  // and not as an error code.
  EXPECT_EQ(QorTelRecCheck(&record_), 1) << "10";
  EXPECT_EQ(QorTelRecCheck(&record_), 1) << "CONNECT";
  EXPECT_EQ(QorTelRecCheck(&record_), 0) << "3";
  EXPECT_EQ(QorTelRecCheck(&record_), 0) << "nothing";
  OpenRecord none{};
  EXPECT_EQ(QorTelRecCheck(&none), 0);
  EXPECT_EQ(QorTelRecCheck(nullptr), 0);
}

TEST_F(ModemRequestsTest, CallerNumberWaitEndsAfterTheLastRingOrAnotherText) {
  struct Row {
    const char* what;
    std::vector<ScriptRule> answers;
    int expected;
    std::string out;
    int requests;
  };
  const std::string blanks(10, ' ');
  const Row rows[] = {
      {"two rings, then quiet", {{"35", "", ring_reply("0312345678"), 1},
                                 {"35", "", ring_reply("0399999999"), 1},
                                 {"35", "", "", 0}},
       0, "0399999999" + blanks, 7},
      {"a ring, then the connect", {{"35", "", ring_reply("0312-34"), 1}, {"35", "", "10", 2}},
       2, "0312 34" + std::string(13, ' '), 2},
      {"a ring without a number", {{"35", "", "2", 1}, {"35", "", "", 0}}, 0,
       std::string(20, ' '), 6},
      {"nothing", {{"35", "", "", 0}}, 0, "", 1},
      {"something else", {{"35", "", "3", 1}}, 2, "", 1},
      {"the manager gone", {{"35", "", "", kErrManagerGone}}, kErrManagerGone, "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row closes the task, resets the manager and removes its log before starting, so
    // frames() counts only this row's status requests.
    if (record_.task_number != 0) plclink_test::close_task(record_);
    manager_.reset();
    std::filesystem::remove(log_path_);
    start(row.answers);
    // A second passes at each look at the clock: the wait ends at the
    // first look more than five seconds after the last ring.
    std::uint32_t clock = 0;
    const ModemClock now = [&clock] { return clock += 1000; };
    char out[21] = {};
    std::memset(out, 'z', 20);
    record_.tool_code = 16;
    EXPECT_EQ(wait_for_caller(record_, 1, out, now), row.expected);
    // A row with an empty out expects only a terminator at out[0]. Otherwise all 20 characters are
    // compared: the number is padded with spaces to 20, and the '-' in "0312-34" comes back as a
    // space.
    EXPECT_EQ(std::string(out, row.out.empty() ? 0 : 20), row.out);
    if (row.out.empty()) EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(static_cast<int>(of_kind(frames(), REQ_MODEM_STATUS).size()), row.requests);
  }
}

TEST_F(ModemRequestsTest, ConfiguredNumberAsADialString) {
  struct Row {
    const char* number_line;
    int dial_mode;
    const char* prefix;
    int expected;
    const char* out;
  };
  const Row rows[] = {
      {"DIALNO=0123", 0, "", 0, "ATDP0123"},
      {"DIALNO=03-1234,5", 1, "", 0, "ATDT03-1234,5"},
      {"DIALNO=0123", 2, "ATX3DT", 0, "ATX3DT0123"},  // the prefix keeps its commands
      {"DIALNO=*#W0123P!@", 1, "", 0, "ATDT*#W0123P!@"},
      {"", 1, "", kErrNoPhoneNumber, "unchanged"},
      {"DIALNO=0123;ATH", 1, "", kErrBadArgument, "unchanged"},
      {"DIALNO=0123E1", 2, "AT", kErrBadArgument, "unchanged"},
      {"DIALNO=0123", 7, "", 0, "unchanged"},  // no such dial mode
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number_line);
    // The file is rewritten for each row, and its [MODEM3] section matches port_number 3 below.
    // With an empty number_line the section has no DIALNO entry.
    testsupport::write_file(install_dir_ / "KELM_QORCOMM.INI",
                            std::string("[MODEM3]\r\n") + row.number_line + "\r\n");
    OpenRecord record{};
    record.port_kind = kPortModem;
    record.port_number = 3;
    record.dial_mode = static_cast<std::int16_t>(row.dial_mode);
    // Copying at most size - 1 bytes into the zeroed record keeps the prefix terminated.
    std::strncpy(record.dial_prefix, row.prefix, sizeof record.dial_prefix - 1);
    char out[100] = "unchanged";
    // Dial mode 0 gives "ATDP", mode 1 gives "ATDT", and mode 2 puts the record's prefix in front
    // as it stands. Mode 7 returns 0 but writes nothing. A ';' or 'E' in the number gives
    // kErrBadArgument.
    EXPECT_EQ(QorGetTelNumber(&record, out), row.expected);
    EXPECT_STREQ(out, row.out);
  }
  OpenRecord record{};
  EXPECT_EQ(QorGetTelNumber(&record, nullptr), kErrBadArgument);
}

TEST(DialNumbers, OnlyDialCharacters) {
  // Digits, space, '-', '*', '#', ',', 'W', 'P', 'T', '!' and '@' pass, and so does an empty
  // string. A lowercase 'p', 'x', 'E', ';', CR and the letters 'A' and 'D' fail.
  for (const char* good : {"0123", "03-1234 5678", "*#,WPT!@", ""}) {
    EXPECT_TRUE(is_dial_number(good)) << good;
  }
  for (const char* bad : {"0123;ATZ", "0123\r", "ATDT0123", "0123E1", "0x12", "p"}) {
    EXPECT_FALSE(is_dial_number(bad)) << bad;
  }
}

}  // namespace
