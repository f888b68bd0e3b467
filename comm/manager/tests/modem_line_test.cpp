// The modem line in-process: CCommPort on a real serial line to the
// simulator's AT modem (a pseudo-terminal), its pauses recorded instead of
// slept; and on the fake line where the line's own doings (close, re-open,
// the characters written) or virtual time are the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "manager_fixture.h"
#include "phone_connect_dlg.h"
#include "plcresources/resource_module.h"
#include "plcsim/simulator.h"
#include "serial_line.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using commmanager::CCommPort;
using commmanager::CPhoneConnectDlg;

constexpr const char* kWords = "ATE0V1S0=0S12=0";
constexpr const char* kDigits = "ATE0V0S0=0S12=0";
constexpr const char* kNumber = "ATDT0123";
constexpr int kAnsweringTool = 16;

struct Shown {
  std::string caption;
  std::map<int, std::string> texts;
  std::set<int> hidden;
  bool closed = false;
};

class RecordingPhoneView final : public commmanager::PhoneDialogView {
 public:
  explicit RecordingPhoneView(Shown& shown) : shown_(shown) {}
  void set_font(const plcresources::DialogFont&, bool) override {}
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view caption) override {
    shown_ = Shown{};
    shown_.caption = caption;
  }
  void set_text(int id, std::string_view text) override { shown_.texts[id] = text; }
  void hide(int id) override { shown_.hidden.insert(id); }
  void refresh() override {}
  void close() override { shown_.closed = true; }

 private:
  Shown& shown_;
};

std::int16_t modem_owner() {
  return QorGetDataHandle(nullptr)->modem_owners[kCom1 - 1];
}

std::string dialled_number() {
  OpenRecord record = open_record(1, kPortModem);
  char number[64] = {};
  QorGetTelNofromQorMgrArea(&record, number);
  return number;
}

RequestRecord status_request(int task, bool caller, int tool = kAnsweringTool,
                             std::uint16_t flags = 0) {
  RequestRecord request = text_request(task, "");
  request.extra = caller ? 1 : 0;
  request.tool_code = static_cast<std::int16_t>(tool);
  request.flags = flags;
  return request;
}

// The stored status text of a task, and the caller's number at offset 200.
std::string status_text(int task) {
  char stored[256] = {};
  QorInterGetData(task, sizeof stored, stored);
  return std::string(stored, ::strnlen(stored, 120));
}
std::string caller_stored(int task) {
  char stored[256] = {};
  QorInterGetData(task, sizeof stored, stored);
  return std::string(stored + 200, ::strnlen(stored + 200, 15));
}

class ModemLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_dir_ = private_install_dir();
    plcresources::set_current_resources(
        plcresources::ResourceModule::load(install_dir_ / "English" / "commresEng.res"));
    for (int kind : {kPortModem, kPortModemNoDial}) {
      lines_.add(kind, [] { return std::make_unique<commmanager::SerialLine>(); });
    }
    QorMgrMemoryAllocforAPI(kCom1);
  }
  void TearDown() override {
    port_.reset();
    sim_.reset();
    QorMgrMemoryFreeforAPI(kCom1);
    plcresources::set_current_resources(nullptr);
  }

  // A fresh simulator whose modem keeps its echo off (as a modem stored
  // that way does), or echoes as it does at its factory setting, and the
  // port opened for task 1 with `init`.
  void start(const char* init, const char* dial_answers = "", bool factory_echo = false) {
    port_.reset();
    plcsim::SimulatorOptions options;
    options.pty = true;
    options.modem = true;
    sim_ = std::make_unique<plcsim::Simulator>(options);
    if (!factory_echo) {
      sim_->modem().from_line("ATE0\r", 0);
      sim_->modem().take_output();
    }
    ASSERT_TRUE(sim_->modem().dial_script().add_text(dial_answers).ok());
    ASSERT_TRUE(sim_->start().ok());
    ::setenv("PLCSUITE_COM1", sim_->pty_path().c_str(), 1);
    port_ = std::make_unique<CCommPort>(kCom1, timing_, lines_);
    port_->set_sleeper([this](std::uint32_t ms) { pauses_.push_back(ms); });
    port_->set_phone_dialog(
        std::make_unique<CPhoneConnectDlg>(std::make_unique<RecordingPhoneView>(shown_)));
    ASSERT_EQ(open(1, init), 0);
    pauses_.clear();
  }
  int open(int task, const char* init) {
    OpenRecord record = open_record(task, kPortModem);
    std::strncpy(record.text1, init, sizeof record.text1 - 1);
    record.timeout = 1;
    record.modem_timeout = 60;
    return port_->Dispatch(REQ_OPEN, bytes_of(record));
  }
  int request(std::uint32_t kind, const RequestRecord& record) {
    return port_->Dispatch(kind, bytes_of(record));
  }
  int dial(int task = 1, const char* number = kNumber) {
    return request(REQ_DIAL, text_request(task, number));
  }
  int hang_up(int task = 1, const char* text = "") {
    return request(REQ_HANGUP, text_request(task, text));
  }
  int read_register(int task = 1) { return request(REQ_TEXT, text_request(task, "%01#RDD0010000100")); }
  // What reached the modem as commands and escapes, and the bytes that
  // stopped a dial.
  std::vector<std::string> modem_heard() const {
    std::vector<std::string> heard;
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) == 0) heard.push_back(e.text);
    }
    return heard;
  }
  std::size_t plc_frames() const {
    std::size_t frames = 0;
    for (const auto& e : sim_->frame_log().entries(plcsim::Direction::received)) {
      if (e.note.rfind("modem", 0) != 0) ++frames;
    }
    return frames;
  }

  std::filesystem::path install_dir_;
  commmanager::LineCatalog lines_;
  commmanager::ManagerTiming timing_{50, 100};
  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<CCommPort> port_;
  std::vector<std::uint32_t> pauses_;
  Shown shown_;
};

TEST_F(ModemLineTest, DialAnswersInWordsAndDigits) {
  struct Row {
    const char* what;
    const char* init;
    const char* answers;
    int expected;
  };
  const Row rows[] = {
      {"words", kWords, "", 0},
      {"words with the speed", kWords, "connect=12", 0},
      {"digits", kDigits, "", 0},
      {"digits, speed code 5", kDigits, "connect=5", 0},
      {"digits, speed code 10", kDigits, "connect=10", 0},
      {"digits, speed code 12", kDigits, "connect=12", 0},
      {"rings first (words)", kWords, "connect rings=3", 0},
      {"rings first (digits)", kDigits, "connect=12 rings=2", 0},
      {"busy (words)", kWords, "busy", kErrModemDial},
      {"busy after rings (words)", kWords, "busy rings=2", kErrModemDial},
      {"no answer (words)", kWords, "no-answer", kErrModemDial},
      {"no carrier (words)", kWords, "no-carrier", kErrModemDial},
      {"error (words)", kWords, "error", kErrModemDial},
      {"no dial tone (words)", kWords, "no-dialtone", kErrModemDial},
      {"busy (digits)", kDigits, "busy", kErrModemDial},
      {"no answer (digits)", kDigits, "no-answer", kErrModemDial},
      {"no dial tone (digits)", kDigits, "no-dialtone", kErrModemDial},
      // The far end hangs up at once: NO CARRIER comes with the CONNECT.
      {"carrier lost with the connect (words)", kWords, "connect drop=0", kErrReadFailed},
      {"carrier lost with the connect (digits)", kDigits, "connect=12 drop=0", kErrReadFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(row.init, row.answers);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dial(), row.expected);
    const bool up = row.expected == 0;
    EXPECT_EQ(port_->modem_task(), up ? 1 : 0);
    EXPECT_FALSE(port_->modem_answered());
    EXPECT_EQ(modem_owner(), up ? 1 : 0);
    EXPECT_EQ(dialled_number(), up ? "0123" : "");
    // Set up twice, a pause before the dial and a longer one after it.
    EXPECT_EQ(pauses_, (std::vector<std::uint32_t>{1000, 1000, 5000}));
    const std::vector<std::string> heard = modem_heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string(row.init) + "\r"), 3)
        << "at the open and twice before the dial";
    EXPECT_EQ(heard.back(), std::string(kNumber) + "\r");
    EXPECT_TRUE(shown_.closed) << "the dialog goes with the dial";
    EXPECT_EQ(shown_.texts[commmanager::kPhoneNumberTextId], "ATDT0123 is being called.");
    // Frames go over the call, and only over a call.
    EXPECT_EQ(read_register(), up ? 0 : kErrModemNotConnected);
    EXPECT_EQ(plc_frames(), up ? 1u : 0u);
    if (up) EXPECT_EQ(reply_text(1).substr(0, 3), "$RD");
  }
}

TEST_F(ModemLineTest, SecondDialWhileACallIsUpAndBadDialTextsAreRefused) {
  start(kWords);
  const std::size_t heard = modem_heard().size();
  EXPECT_EQ(dial(1, "ATDT0123\rATZ"), kErrBadArgument);
  EXPECT_EQ(dial(1, ""), kErrBadArgument);
  EXPECT_EQ(modem_heard().size(), heard) << "nothing sent";
  ASSERT_EQ(dial(), 0);
  ASSERT_EQ(open(2, kWords), 0);
  EXPECT_EQ(dial(2), kErrModemCallUp);
  EXPECT_EQ(port_->modem_task(), 1);
}

TEST_F(ModemLineTest, CancelSendsOneCrAndShowsItWasAccepted) {
  start(kWords, "connect rings=1 delay=600000");
  int pumps = 0;
  port_->set_event_pump([&] {
    ++pumps;
    port_->phone_dialog().OnCancel();
    return true;
  });
  EXPECT_EQ(dial(), kErrCancelled);
  EXPECT_EQ(pumps, 1) << "the ring did not end the wait; the cancel did";
  EXPECT_TRUE(eventually([&] { return modem_heard().back() == "\r"; }));
  const std::vector<std::string> heard = modem_heard();
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[heard.size() - 2], std::string(kNumber) + "\r");
  EXPECT_EQ(heard.back(), "\r") << "one CR stops the dial";
  EXPECT_FALSE(sim_->modem().call_up());
  EXPECT_EQ(port_->modem_task(), 0);
  EXPECT_EQ(shown_.texts[commmanager::kPhoneStateTextId], "Cancel accepted.");
  EXPECT_EQ(shown_.hidden, std::set<int>{commmanager::kPhoneCancelId});
  EXPECT_TRUE(shown_.closed);

  // A program told to end stops the wait the same way.
  port_->set_event_pump([] { return false; });
  EXPECT_EQ(dial(), kErrCancelled);
}

TEST_F(ModemLineTest, RequestsArrivingDuringTheDialWaitAreRefused) {
  start(kWords, "connect rings=1 delay=600000");
  ASSERT_EQ(open(2, kWords), 0);
  std::vector<int> answers;
  port_->set_event_pump([&] {
    for (std::uint32_t kind : {REQ_TEXT, REQ_MODEM_STATUS, REQ_HANGUP, REQ_CLOSE}) {
      answers.push_back(request(kind, text_request(2, "%01#RDD0010000100")));
    }
    port_->phone_dialog().OnCancel();
    return true;
  });
  EXPECT_EQ(dial(), kErrCancelled);
  EXPECT_EQ(answers, std::vector<int>(4, commmanager::kErrServingAnother));
  EXPECT_EQ(plc_frames(), 0u);
  EXPECT_EQ(port_->clients().count(), 2) << "the close of task 2 did nothing";
}

TEST_F(ModemLineTest, HangUpEscapesAndEndsTheCall) {
  struct Row {
    const char* what;
    const char* init;
    const char* command;
    int expected;
    bool modem_escaped;
  };
  const Row rows[] = {
      {"words, S2=43", "ATE0V1S0=0S2=43S12=0", "", 0, true},
      {"digits, a command after it", "ATE0V0S2=43S12=0", "ATS0=0", 0, true},
      // The manager falls back to "+", which this modem does not take as
      // its escape: it stays in the call, and the manager drops it anyway.
      {"S2=200", "ATE0V1S2=200S12=0", "", kErrModemCommandMode, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(row.init);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(dial(), 0);
    ASSERT_EQ(open(2, row.init), 0);
    const std::size_t heard_before = modem_heard().size();
    EXPECT_EQ(hang_up(2), kErrModemNotOwner) << "another task's call";
    EXPECT_EQ(modem_heard().size(), heard_before);
    EXPECT_EQ(port_->modem_task(), 1);
    pauses_.clear();

    EXPECT_EQ(hang_up(1, row.command), row.expected);
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_EQ(modem_owner(), 0);
    EXPECT_EQ(dialled_number(), "");
    EXPECT_EQ(read_register(), kErrModemNotConnected);
    const std::vector<std::string> heard = modem_heard();
    const bool escaped = std::find(heard.begin(), heard.end(), "+++") != heard.end();
    EXPECT_EQ(escaped, row.modem_escaped);
    EXPECT_EQ(sim_->modem().call_up(), !row.modem_escaped);
    if (row.expected != 0) continue;
    EXPECT_EQ(pauses_, (std::vector<std::uint32_t>{1000, 100, 100, 1000, 1000, 1000}))
        << "escapes 100 ms apart, pauses before ATH0 and the re-open, and the set-up's";
    const std::vector<std::string> after(heard.begin() + static_cast<long>(heard_before),
                                         heard.end());
    std::vector<std::string> expected{"+++", "ATH0\r"};
    if (*row.command != '\0') expected.push_back(std::string(row.command) + "\r");
    expected.push_back(std::string(row.init) + "\r");  // the port opened again
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(port_->port_open());
    EXPECT_EQ(dial(), 0) << "and the next call can be made";
  }
}

TEST_F(ModemLineTest, StatusReportsRingsWithTheCallersNumber) {
  struct Row {
    const char* what;
    const char* init;
    const char* caller;
    bool wants_caller;
    int tool;
    std::uint16_t flags;
    int answer;
    std::string text;
    std::string number;
  };
  const Row rows[] = {
      {"words, the answering tool asks for the number", kWords, "ID=0312345678", true,
       kAnsweringTool, 0, 1, "2", "0312345678"},
      {"digits, the answering tool asks for the number", kDigits, "ID=0312345678", true,
       kAnsweringTool, 0, 15, "2\rID=0312345678", "0312345678"},
      {"a caller line without a number", kWords, "ID=PRIVATE", true, kAnsweringTool, 0, 1, "2",
       ""},
      {"no caller line", kDigits, "", true, kAnsweringTool, 0, 1, "2", ""},
      {"the number not asked for", kWords, "ID=0312345678", false, kAnsweringTool, 0, 1, "2", ""},
      {"another tool", kWords, "ID=0312345678", true, 5, 0, 1, "2", ""},
      {"the check of an incoming call", kWords, "", false, 0, kRequestAlarmMode1, 0, "2", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(row.init);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(sim_->modem().ring(row.caller));
    EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, row.wants_caller, row.tool, row.flags)),
              row.answer);
    EXPECT_EQ(status_text(1), row.text);
    EXPECT_EQ(caller_stored(1), row.number);
    EXPECT_EQ(port_->modem_task(), 0) << "a ring is no call";
  }
}

TEST_F(ModemLineTest, AnsweredCallAndLostCarriersAreSeenByTheStatus) {
  start("ATE0V1S0=1S12=0");
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, true)), 0) << "nothing said yet";
  ASSERT_TRUE(sim_->modem().ring("ID=0312345678"));  // answered at the first ring
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, true)), 1);
  EXPECT_EQ(caller_stored(1), "0312345678");
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, true)), 2) << "the CONNECT after it";
  EXPECT_EQ(status_text(1), "10");
  EXPECT_EQ(port_->modem_task(), 1);
  EXPECT_TRUE(port_->modem_answered());
  EXPECT_EQ(modem_owner(), 1);
  EXPECT_EQ(read_register(), 0);

  struct Row {
    const char* what;
    bool dialled;
  };
  for (const Row& row : {Row{"answered", false}, Row{"dialled", true}}) {
    SCOPED_TRACE(row.what);
    if (row.dialled) ASSERT_EQ(dial(), 0);
    ASSERT_TRUE(sim_->modem().lose_carrier());
    EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, false, 0)), 1);
    EXPECT_EQ(status_text(1), "3");
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_FALSE(port_->modem_answered());
    EXPECT_EQ(modem_owner(), 0) << "every program sees the line free";
    EXPECT_EQ(dialled_number(), "");
    EXPECT_EQ(read_register(), kErrModemNotConnected);
  }
}

// A program waiting for calls keeps probing its stations; a probe that the
// port refuses for want of a call leaves the CONNECT that came with the
// RING for the next status read.
TEST_F(ModemLineTest, AProbeRefusedBetweenRingAndStatusLeavesTheConnectToTheStatus) {
  start("ATE0V1S0=1S12=0");
  ASSERT_TRUE(sim_->modem().ring());  // answered at the first ring
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, false)), 1);
  EXPECT_EQ(status_text(1), "2");
  EXPECT_EQ(read_register(), kErrModemNotConnected);
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, false)), 2);
  EXPECT_EQ(status_text(1), "10");
  EXPECT_EQ(port_->modem_task(), 1);
  EXPECT_EQ(read_register(), 0) << "the call carries requests";
}

// The far end hangs up while a reply is awaited: the modem's NO CARRIER
// (in words, or its code 3 in digits) ends the read at once, and the call
// is dropped as the status read drops it, so that the next dial is taken.
TEST_F(ModemLineTest, LostCarrierWhileAReplyIsAwaitedEndsTheReadAndTheCall) {
  for (const char* init : {kWords, kDigits}) {
    SCOPED_TRACE(init);
    start(init);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(dial(), 0);
    ASSERT_TRUE(sim_->faults().add_text("no-answer command=RD times=all").ok());
    std::thread far_end([this] {
      if (eventually([this] { return plc_frames() > 0; }, 10000)) sim_->modem().lose_carrier();
    });
    EXPECT_EQ(read_register(), kErrReadFailed);
    far_end.join();
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_EQ(modem_owner(), 0) << "every program sees the line free";
    EXPECT_EQ(dialled_number(), "");
    EXPECT_EQ(read_register(), kErrModemNotConnected);
    EXPECT_EQ(dial(), 0) << "the next dial is taken";
  }
}

// The far end hangs up between two requests: the modem's NO CARRIER (in
// words, or its code 3 in digits) comes while nothing is read. The next
// request hears it before its frame would go out, or the client check
// hears it first: either way that request answers the lost line at once,
// nothing goes over the ended call, and the call is dropped so that the
// next dial is taken.
TEST_F(ModemLineTest, CarrierLostBetweenRequestsIsHeardBeforeTheNextFrame) {
  struct Row {
    const char* what;
    const char* init;
    bool client_check;
  };
  const Row rows[] = {
      {"words, heard by the next request", kWords, false},
      {"digits, heard by the next request", kDigits, false},
      {"words, heard by the client check", kWords, true},
      {"digits, heard by the client check", kDigits, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(row.init);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(dial(), 0);
    ASSERT_EQ(read_register(), 0);
    ASSERT_TRUE(sim_->modem().lose_carrier());
    ASSERT_TRUE(eventually([this] { return sim_->modem().output_on_line(); }));
    if (row.client_check) {
      EXPECT_EQ(port_->CheckClients(), 0);
      EXPECT_EQ(modem_owner(), 0) << "heard while no request came";
    }
    const std::size_t heard = modem_heard().size();
    EXPECT_EQ(read_register(), kErrReadFailed) << "the lost line";
    EXPECT_EQ(modem_heard().size(), heard) << "nothing went over the ended call";
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_EQ(modem_owner(), 0) << "every program sees the line free";
    EXPECT_EQ(dialled_number(), "");
    EXPECT_EQ(read_register(), kErrModemNotConnected) << "the lost line is told once";
    EXPECT_EQ(dial(), 0) << "the next dial is taken";
  }
}

// A modem at its factory setting echoes every command until told not to:
// each answer that the manager reads (to the set-up, before the dial, to
// the hang-up) follows that echo. With E0 in the set-up only the first
// answer does; without it, all of them.
TEST_F(ModemLineTest, AModemThatEchoesIsAnsweredPastItsEcho) {
  struct Row {
    const char* init;
    bool words;
  };
  const Row rows[] = {
      {"ATE0V0S0=0S12=0", false},
      {"ATE0V1S0=0S12=0", true},
      {"ATV0S0=0S12=0", false},
      {"ATV1S0=0S12=0", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.init);
    start(row.init, "", /*factory_echo=*/true);
    ASSERT_FALSE(HasFatalFailure()) << "the set-up was taken";
    const auto echoes = sim_->frame_log().entries(plcsim::Direction::sent);
    EXPECT_TRUE(std::any_of(echoes.begin(), echoes.end(), [&](const plcsim::LogEntry& e) {
      return e.note == "modem echo" && e.text == std::string(row.init) + "\r";
    })) << "the modem echoed it";
    EXPECT_EQ(port_->modem_verbal_results(), row.words);

    EXPECT_EQ(dial(), 0);
    EXPECT_EQ(port_->modem_verbal_results(), row.words) << "the answers keep their form";
    EXPECT_EQ(read_register(), 0);
    EXPECT_EQ(hang_up(1, "ATS0=0"), 0);
    EXPECT_FALSE(sim_->modem().call_up());
    EXPECT_EQ(dial(), 0) << "and the next call can be made";
    EXPECT_EQ(hang_up(), 0);
  }
}

// The fake line: what the manager writes, and the line's close and open.
class ModemOnFakeLineTest : public PortTest {
 protected:
  int open_modem(const char* init, int modem_timeout_s = 60) {
    OpenRecord record = open_record(1, kPortModem);
    std::strncpy(record.text1, init, sizeof record.text1 - 1);
    record.modem_timeout = static_cast<std::uint32_t>(modem_timeout_s);
    return port_->Dispatch(REQ_OPEN, bytes_of(record));
  }
  // A new port on a new fake line, for each row of a table.
  void fresh_port() {
    port_ = std::make_unique<CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    *line_ = FakeLineState{};
    line_->virtual_clock = &now_;
  }
  // A modem answering in words; after ATH0 it says NO CARRIER.
  void modem_in_words() {
    line_->answer = [escapes = 0](const std::string& sent) mutable -> std::string {
      if (sent.rfind("ATD", 0) == 0) return "\r\nCONNECT\r\n";
      if (sent.size() == 1 && sent != "\r") return ++escapes % 3 == 0 ? "\r\nOK\r\n" : "";
      if (sent == "ATH0\r") return "\r\nNO CARRIER\r\n";
      return "\r\nOK\r\n";
    };
  }
};

TEST_F(ModemOnFakeLineTest, HangUpWritesTheEscapeAndOpensThePortAgain) {
  struct Row {
    const char* init;
    std::string escape;
  };
  for (const Row& row : {Row{"ATS2=43", "+"}, Row{"ATS2=200", "+"}, Row{"ATs2=33", "!"},
                         Row{"ATE0", "+"}}) {
    SCOPED_TRACE(row.init);
    fresh_port();
    modem_in_words();
    ASSERT_EQ(open_modem(row.init), 0);
    ASSERT_EQ(request(REQ_DIAL, text_request(1, kNumber)), 0);
    line_->sent.clear();
    pauses_.clear();
    EXPECT_EQ(request(REQ_HANGUP, text_request(1, "")), 0) << "NO CARRIER after ATH0 is fine";
    const std::vector<std::string> hang_up(line_->sent.begin(), line_->sent.begin() + 4);
    EXPECT_EQ(hang_up, (std::vector<std::string>{row.escape, row.escape, row.escape, "ATH0\r"}));
    EXPECT_EQ(line_->closes, 1);
    EXPECT_EQ(line_->opens, 2) << "opened again";
    EXPECT_EQ(line_->sent.back(), std::string(row.init) + "\r") << "with the modem's set-up";
    EXPECT_EQ(pauses_, (std::vector<std::uint32_t>{1000, 100, 100, 1000, 1000, 1000}));
    EXPECT_EQ(port_->modem_task(), 0);
  }
}

TEST_F(ModemOnFakeLineTest, FailedHangUpStillDropsTheCallAndTheLine) {
  modem_in_words();
  ASSERT_EQ(open_modem("ATE0"), 0);
  ASSERT_EQ(request(REQ_DIAL, text_request(1, kNumber)), 0);
  line_->answer = [](const std::string&) { return std::string(); };  // the modem went quiet
  EXPECT_EQ(request(REQ_HANGUP, text_request(1, "")), kErrModemCommandMode);
  EXPECT_EQ(line_->opens, 2) << "opened again";
  EXPECT_EQ(line_->closes, 2) << "and closed once more: the set-up went unanswered too";
  EXPECT_FALSE(port_->port_open());
  EXPECT_EQ(port_->modem_task(), 0);
  EXPECT_EQ(modem_owner(), 0);
}

TEST_F(ModemOnFakeLineTest, DialEndsWhenTheWaitTimeHasPassed) {
  // The far end only rings; the CR that stops the dial ends it at once.
  line_->answer = [](const std::string& sent) {
    if (sent.rfind("ATD", 0) == 0) return std::string("\r\nRING\r\n");
    return std::string(sent == "\r" ? "\r\nNO CARRIER\r\n" : "\r\nOK\r\n");
  };
  ASSERT_EQ(open_modem("ATE0", 20), 0);
  const std::uint32_t began = now_;
  EXPECT_EQ(request(REQ_DIAL, text_request(1, kNumber)), kErrModemDial);
  EXPECT_GT(now_ - began, 20000u) << "a ring did not start the wait again";
  EXPECT_LT(now_ - began, 25000u);
}

// A dial that has waited its time is stopped with a CR, as Cancel stops
// it; a modem that answers the CR with CONNECT (it connected just then) is
// hung up: no call is left up that nobody owns.
TEST_F(ModemOnFakeLineTest, DialThatRunsOutOfTimeIsStoppedAndHungUpIfItConnected) {
  struct Row {
    const char* what;
    std::string stop_answer;
    bool hung_up;
  };
  const Row rows[] = {
      {"the dial stops", "\r\nNO CARRIER\r\n", false},
      {"it connected meanwhile", "\r\nCONNECT\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fresh_port();
    line_->answer = [&row, escapes = 0](const std::string& sent) mutable -> std::string {
      if (sent.rfind("ATD", 0) == 0) return "";  // the far end does not answer
      if (sent == "\r") return row.stop_answer;
      if (sent.size() == 1) return ++escapes % 3 == 0 ? "\r\nOK\r\n" : "";
      if (sent == "ATH0\r") return "\r\nNO CARRIER\r\n";
      return "\r\nOK\r\n";
    };
    ASSERT_EQ(open_modem("ATE0", 20), 0);
    line_->sent.clear();
    EXPECT_EQ(request(REQ_DIAL, text_request(1, kNumber)), kErrModemDial);
    const auto dialled = std::find(line_->sent.begin(), line_->sent.end(), std::string(kNumber) + "\r");
    ASSERT_NE(dialled, line_->sent.end());
    ASSERT_NE(dialled + 1, line_->sent.end());
    EXPECT_EQ(dialled[1], "\r") << "one CR stops the dial";
    const bool hung_up =
        std::find(line_->sent.begin(), line_->sent.end(), "ATH0\r") != line_->sent.end();
    EXPECT_EQ(hung_up, row.hung_up);
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_EQ(modem_owner(), 0);
  }
}

// A dial waits in a loop of its own, in which a request can come in. The
// close of the very task that dials (its caller has given up waiting) is
// taken, and carried out once the dial has ended.
TEST_F(ModemOnFakeLineTest, CloseOfTheDiallingTaskIsCarriedOutOnceTheDialEnds) {
  line_->answer = [](const std::string& sent) {
    return sent.rfind("ATD", 0) == 0 ? std::string() : std::string("\r\nOK\r\n");
  };
  ASSERT_EQ(open_modem("ATE0", 20), 0);
  std::optional<int> closed;
  port_->set_event_pump([&] {
    if (!closed) closed = request(REQ_CLOSE, text_request(1, ""));
    EXPECT_EQ(port_->clients().count(), 1) << "not while the dial runs";
    return true;
  });
  EXPECT_EQ(request(REQ_DIAL, text_request(1, kNumber)), kErrModemDial);
  EXPECT_EQ(closed, std::optional<int>(0)) << "the close is taken";
  EXPECT_EQ(port_->clients().count(), 0) << "and carried out once the dial has ended";
  EXPECT_FALSE(port_->port_open()) << "with the last client, the port closed";
}

// The call of a task that died is hung up by the client check. The port
// opens again, with the modem's set-up, only when a running task remains.
TEST_F(ModemOnFakeLineTest, ACallOfADeadTaskIsHungUpAndThePortOpensAgainOnlyForRunningTasks) {
  for (const bool other_runs : {true, false}) {
    SCOPED_TRACE(other_runs ? "the other task runs" : "both tasks died");
    fresh_port();
    modem_in_words();
    ASSERT_EQ(open_modem("ATE0"), 0);
    OpenRecord second = open_record(2, kPortModem);
    std::strncpy(second.text1, "ATE0", sizeof second.text1 - 1);
    ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(second)), 0);
    auto dialler = give_window(1);
    auto other = give_window(2);
    GlobalBlock* global = QorGetDataHandle(nullptr);
    for (int task : {1, 2}) global->task_managers[task - 1] = kCom1;
    global->user_counts[kCom1 - 1] = 2;
    ASSERT_EQ(request(REQ_DIAL, text_request(1, kNumber)), 0);
    ASSERT_EQ(port_->modem_task(), 1);
    const int opens = line_->opens;
    line_->sent.clear();

    dialler.reset();
    if (!other_runs) other.reset();
    EXPECT_EQ(port_->CheckClients(), 0);
    EXPECT_NE(std::find(line_->sent.begin(), line_->sent.end(), "ATH0\r"), line_->sent.end())
        << "the call is hung up";
    EXPECT_EQ(port_->modem_task(), 0);
    EXPECT_EQ(modem_owner(), 0);
    EXPECT_EQ(port_->clients().count(), other_runs ? 1 : 0);
    EXPECT_EQ(line_->opens, opens + (other_runs ? 1 : 0));
    EXPECT_EQ(port_->port_open(), other_runs);
    EXPECT_EQ(line_->sent.back() == "ATE0\r", other_runs) << "the set-up goes only to a line in use";
  }
}

TEST_F(ModemOnFakeLineTest, ModemRequestsOnAPortWithoutAModem) {
  ASSERT_EQ(open(1), 0);
  EXPECT_EQ(request(REQ_DIAL, text_request(1, kNumber)), kErrNotModemPort);
  EXPECT_EQ(request(REQ_HANGUP, text_request(1, "")), kErrNotModemPort);
  EXPECT_EQ(request(REQ_MODEM_STATUS, status_request(1, true)), 0);
  EXPECT_TRUE(line_->sent.empty());
  EXPECT_TRUE(line_->receive_timeouts.empty()) << "nothing read either";
}

}  // namespace
