// The Ethernet line in-process: CCommPort of an Ethernet manager with the
// real line, against the simulator's TCP unit, a listener whose queue is
// full (a connect that never ends by itself), or a unit scripted in a
// process of its own. Connect waits are stepped short and measured on a
// clock that the program's events move on, so no test waits them out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ethernet/ethernet_line.h"
#include "manager_fixture.h"
#include "plclink/ipunit.h"
#include "plcsim/ether_framing.h"
#include "plcsim/simulator.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using commmanager::CCommPort;
using commmanager::CEtherConnectDlg;
using commmanager::ConnectDialogView;
using commmanager::EthernetLine;

constexpr int kEtherManager = 5;
constexpr const char* kLoopback = "127.0.0.1";
constexpr int kUnitStation = 1;
constexpr int kOwnStation = 64;

struct Shown {
  int shows = 0;
  std::string text;
  bool closed = false;
};

class RecordingView final : public ConnectDialogView {
 public:
  explicit RecordingView(Shown& shown) : shown_(shown) {}
  void set_font(const plcresources::DialogFont&, bool) override {}
  std::vector<plcresources::FontTarget*> child_windows() override { return {}; }
  void show(std::string_view, std::string_view) override { ++shown_.shows; }
  void set_text(int, std::string_view text) override { shown_.text = text; }
  void refresh() override {}
  void close() override { shown_.closed = true; }

 private:
  Shown& shown_;
};

template <std::size_t N>
void put_text(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A listener that takes no connection: its queue is filled, so that a
// further connect stays under way.
struct FullListener {
  FullListener() {
    auto made = platform::TcpListener::listen(kLoopback, 0, 0);
    if (!made) return;
    listener = std::move(made).value();
    for (int i = 0; i < 8; ++i) {
      auto queued = platform::TcpSocket::connect(kLoopback, listener.port(), 100);
      if (!queued) break;
      held.push_back(std::move(queued).value());
    }
  }
  platform::TcpListener listener;
  std::vector<platform::TcpSocket> held;
};

class EtherPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_dir_ = private_install_dir();
    QorMgrMemoryAllocforAPI(kEtherManager);
    ASSERT_EQ(QorMgrIpunitAreaAlloc(kEtherManager), 1);
    port_ = std::make_unique<CCommPort>(kEtherManager, timing_, lines_);
    port_->set_connect_step_ms(10);
    settings_.ether_retry = 0;
    port_->set_settings(settings_);
  }
  void TearDown() override {
    port_.reset();
    QorMgrIpunitAreaFree(kEtherManager);
    QorMgrMemoryFreeforAPI(kEtherManager);
  }

  OpenRecord unit_record(int task, std::uint16_t unit_port, int kind = kPortEthernet) {
    OpenRecord record = open_record(task, kind, kEtherManager);
    record.port_number = kOwnStation;
    put_text(record.text1, kLoopback);
    record.line_word2 = 0;
    put_text(record.unit_name, kLoopback);
    record.unit_word = static_cast<std::int16_t>(unit_port);
    record.line_word3 = kUnitStation;
    record.line_word4 = 1;
    record.timeout = 2;
    record.connect_time = 5;
    std::memset(record.text2, 0, sizeof record.text2);
    return record;
  }
  int open(const OpenRecord& record) { return port_->Dispatch(REQ_OPEN, bytes_of(record)); }
  RequestRecord request_for(const OpenRecord& record, std::string_view frame, int station = 1) {
    RequestRecord request = text_request(record.task_number, frame, station, kEtherManager);
    request.computer_port = record.line_word2;
    return request;
  }
  int text(const OpenRecord& record, std::string_view frame, int station = 1) {
    return port_->Dispatch(REQ_TEXT, bytes_of(request_for(record, frame, station)));
  }
  EthernetLine& line() { return dynamic_cast<EthernetLine&>(*port_->ether()); }
  void settings(int retry, int display_time = 0) {
    settings_.ether_retry = retry;
    settings_.ether_display_time = static_cast<std::int16_t>(display_time);
    port_->set_settings(settings_);
  }
  // The line clock moves on only through the program's events that a
  // connect runs between its waits: `step_ms` each time.
  void events_move_clock(std::uint32_t step_ms, std::function<void()> also = {}) {
    port_->set_line_clock([this] { return now_; });
    port_->set_event_pump([this, step_ms, also] {
      now_ += step_ms;
      pumped_at_.push_back(now_);
      if (also) also();
      return true;
    });
  }

  std::filesystem::path install_dir_;
  commmanager::LineCatalog lines_ = commmanager::built_lines();
  commmanager::ManagerTiming timing_{50, 100};
  commmanager::ManagerSettings settings_;
  std::unique_ptr<CCommPort> port_;
  std::uint32_t now_ = 0;
  std::vector<std::uint32_t> pumped_at_;
};

// CONTIME 0 stands for the longest connect time, 180 s; others are taken
// as they are. The connect gives up once more than that has passed.
TEST_F(EtherPortTest, ConnectGivesUpAfterItsTimeZeroBeingTheLongest) {
  FullListener unit;
  ASSERT_GT(unit.held.size(), 0u);
  struct Case {
    int connect_time;
    std::size_t waits;  // event rounds of 60 s until the connect gives up
  };
  for (const Case c : {Case{0, 4}, Case{120, 3}, Case{30, 1}}) {
    SCOPED_TRACE(c.connect_time);
    now_ = 0;
    pumped_at_.clear();
    events_move_clock(60000);
    OpenRecord record = unit_record(1, unit.listener.port());
    record.connect_time = c.connect_time;
    ASSERT_EQ(open(record), 0);
    EXPECT_EQ(text(record, "%01#RT"), kErrEtherConnect);
    EXPECT_EQ(pumped_at_.size(), c.waits);
    EXPECT_FALSE(line().has_socket(1));
    EXPECT_EQ(port_->Dispatch(REQ_CLOSE, bytes_of(request_for(record, ""))),
              kMgrLastClientClosed);
  }
}

// The dialog shows once DISPTIME seconds have passed, with the unit's
// title (or its address); its Cancel ends the connect and leaves no socket.
TEST_F(EtherPortTest, DialogShowsAfterDispTimeAndItsCancelClosesTheSocket) {
  FullListener unit;
  ASSERT_GT(unit.held.size(), 0u);
  struct Case {
    const char* title;
    const char* shown;
  };
  for (const Case c : {Case{"Press 3", "Press 3"}, Case{"", kLoopback}}) {
    SCOPED_TRACE(c.shown);
    Shown shown;
    port_->set_connect_dialog(std::make_unique<CEtherConnectDlg>(std::make_unique<RecordingView>(shown)));
    settings(0, /*display_time=*/3);
    now_ = 0;
    pumped_at_.clear();
    std::uint32_t shown_at = 0;
    events_move_clock(1000, [&] {
      if (shown.shows == 0) return;
      if (shown_at == 0) shown_at = now_;
      port_->connect_dialog().OnCancel();
    });
    OpenRecord record = unit_record(1, unit.listener.port());
    record.connect_time = 60;
    put_text(record.text2, c.title);
    ASSERT_EQ(open(record), 0);
    EXPECT_EQ(text(record, "%01#RT"), kErrEtherConnect);
    EXPECT_EQ(shown.shows, 1);
    EXPECT_EQ(shown.text, c.shown);
    // Shown in the round that began at 3 s; cancelled in that round.
    EXPECT_EQ(shown_at, 4000u);
    EXPECT_EQ(pumped_at_.back(), 4000u);
    EXPECT_TRUE(shown.closed);
    EXPECT_FALSE(line().has_socket(1));
    port_->Dispatch(REQ_CLOSE, bytes_of(request_for(record, "")));
  }
}

// The simulator's unit on TCP: what goes on the line for a connection
// with the header, and the requests that never reach it.
TEST_F(EtherPortTest, RoutesGoIntoTheHeaderAndNotOnTheLine) {
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{kLoopback, 0};
  plcsim::Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  const OpenRecord record = unit_record(1, sim.tcp_port());
  ASSERT_EQ(open(record), 0);

  // The route is kept for the header: "$" at once, nothing sent.
  const RequestRecord route = request_for(record, "%EE#LC01030500020203" "0405", 0);
  ASSERT_EQ(port_->Dispatch(REQ_ROUTE, bytes_of(route)), 0);
  EXPECT_EQ(reply_text(1), "$");
  EXPECT_EQ(sim.frame_log().size(), 0u);

  ASSERT_EQ(text(record, "%05#RT", 5), 0);
  EXPECT_EQ(reply_text(1).substr(0, 3), "$RT");
  const auto received = sim.frame_log().entries(plcsim::Direction::received);
  ASSERT_EQ(received.size(), 1u);
  const std::string header = received[0].header;
  ASSERT_EQ(header.size(), 16u);
  EXPECT_EQ(header.substr(8), std::string("\x02\x02\x02\x03\x05\x40\x04\x05", 8));

  // A frame to the connection's own unit goes without the route.
  ASSERT_EQ(text(record, "%01#RT", kUnitStation), 0);
  const auto again = sim.frame_log().entries(plcsim::Direction::received);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].header.substr(8), std::string("\x00\x00\x01\x40", 4));

  // A socket is never read byte by byte.
  EXPECT_EQ(port_->Dispatch(REQ_RECEIVE, bytes_of(request_for(record, ""))), 0);
}

// A frame that gets no reply over Ethernet (to every station, or sent with
// the no-reply flag) leaves no earlier answer in its task's reply area.
TEST_F(EtherPortTest, FramesThatGetNoReplyLeaveNoEarlierAnswer) {
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{kLoopback, 0};
  plcsim::Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  settings_.broadcast_pause_ms = 0;
  port_->set_settings(settings_);
  const OpenRecord record = unit_record(1, sim.tcp_port());
  ASSERT_EQ(open(record), 0);
  ASSERT_EQ(text(record, "%01#RT", kUnitStation), 0);
  ASSERT_EQ(reply_text(1).substr(0, 3), "$RT");
  EXPECT_EQ(text(record, "%FF#WCSR00001", 255), 0);
  EXPECT_EQ(reply_text(1), "") << "to every station";

  ASSERT_EQ(text(record, "%01#RT", kUnitStation), 0);
  ASSERT_EQ(reply_text(1).substr(0, 3), "$RT");
  RequestRecord unanswered = request_for(record, "%01#WCSR00001", kUnitStation);
  unanswered.flags = kRequestNoReply;
  EXPECT_EQ(port_->Dispatch(REQ_TEXT, bytes_of(unanswered)), 0);
  EXPECT_EQ(reply_text(1), "") << "no reply wanted";
}

// A connection made again owes nothing: what the unit still owed on the
// one that closed could only have come on that one. The first request on
// the new connection goes out as it stands, with no settle frame before
// it, and gets its own answer.
TEST_F(EtherPortTest, AConnectionMadeAgainOwesNothing) {
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{kLoopback, 0};
  plcsim::Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  // The unit closes the connection rather than answering the first read.
  ASSERT_TRUE(sim.faults().add_text("close command=RDD00700 times=1").ok());
  const OpenRecord record = unit_record(1, sim.tcp_port());
  ASSERT_EQ(open(record), 0);
  EXPECT_NE(text(record, "%01#RDD0070000701"), 0);
  EXPECT_FALSE(line().has_socket(1));

  const auto on_first = sim.frame_log().entries(plcsim::Direction::received);
  ASSERT_EQ(text(record, "%01#RDD0210002101"), 0);
  EXPECT_EQ(reply_text(1).substr(0, 3), "$RD");
  const auto received = sim.frame_log().entries(plcsim::Direction::received);
  ASSERT_EQ(received.size(), on_first.size() + 1) << "no settle frame";
  EXPECT_EQ(received.back().text.substr(0, 17), "%01#RDD0210002101");
  EXPECT_NE(received.back().channel, on_first.back().channel) << "on a new connection";
}

// A unit in a process of its own that answers the first frame with
// `answer` and then waits for the manager to close.
class ScriptedUnit {
 public:
  explicit ScriptedUnit(std::string answer) {
    auto made = platform::TcpListener::listen(kLoopback, 0);
    if (!made) return;
    listener_ = std::move(made).value();
    child_ = std::make_unique<testsupport::Child>([this, answer] {
      auto peer = listener_.accept(10000);
      if (!peer) return 1;
      std::string got;
      std::byte buffer[256];
      while (got.find('\r') == std::string::npos) {
        auto r = peer->receive(buffer, 10000);
        if (!r || r->closed || r->bytes == 0) return 2;
        got.append(reinterpret_cast<const char*>(buffer), r->bytes);
      }
      if (!peer->send_all(answer, 5000)) return 3;
      for (;;) {
        auto r = peer->receive(buffer, 10000);
        if (!r || r->closed || r->bytes == 0) return 0;
      }
    });
  }
  std::uint16_t port() const { return listener_.port(); }

 private:
  platform::TcpListener listener_;
  std::unique_ptr<testsupport::Child> child_;
};

std::string with_header(const std::string& frame, std::size_t claimed) {
  std::string header = plcsim::ether_request_header(1, 64, claimed);
  return header + frame;
}

// Replies the line cannot take: each ends the request with its code at
// once (not after the time-out) and closes the socket.
TEST_F(EtherPortTest, MalformedRepliesAreRefusedAndCloseTheSocket) {
  const std::string long_frame = "%01$RD" + std::string(2100, '0') + "**\r";
  struct Case {
    const char* what;
    std::int16_t header;
    std::string answer;
    int expected;
  };
  const Case cases[] = {
      {"longer than the room, without header", 2, long_frame, kErrEtherReceive},
      {"longer than the room, with header", 1, with_header(long_frame, long_frame.size()),
       kErrEtherReceive},
      {"a header that claims more than a reply can be", 1, with_header("%01$RT**\r", 2051),
       kErrEtherReceive},
      {"a reply without its header", 1, "%01$RT**\r", kErrEtherReceive},
      {"too short for a station", 1, with_header("%\r", 2), kErrEtherCheckCode},
      {"too short for a station, without header", 2, "%0\r", kErrEtherCheckCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedUnit unit(c.answer);
    OpenRecord record = unit_record(1, unit.port());
    record.line_word4 = c.header;
    record.timeout = 30;  // far beyond what the test takes
    ASSERT_EQ(open(record), 0);
    EXPECT_EQ(text(record, "%01#RT"), c.expected);
    EXPECT_FALSE(line().has_socket(1));
    port_->Dispatch(REQ_CLOSE, bytes_of(request_for(record, "")));
  }
}

// Tasks of other units keep reaching their own unit after a task before
// them in the table has gone.
TEST_F(EtherPortTest, RemovedTaskLeavesTheOthersOnTheirOwnUnits) {
  std::vector<std::unique_ptr<plcsim::Simulator>> units;
  std::vector<OpenRecord> records;
  for (int task = 1; task <= 3; ++task) {
    plcsim::SimulatorOptions options;
    options.tcp_server = plcsim::TcpAddress{kLoopback, 0};
    units.push_back(std::make_unique<plcsim::Simulator>(options));
    ASSERT_TRUE(units.back()->start().ok());
    records.push_back(unit_record(task, units.back()->tcp_port()));
    ASSERT_EQ(open(records.back()), 0);
    ASSERT_EQ(text(records.back(), "%01#RT"), 0);
  }
  ASSERT_EQ(port_->Dispatch(REQ_CLOSE, bytes_of(request_for(records[0], ""))), 0);
  EXPECT_EQ(QorMgrIpunitAreaGetCounter(kEtherManager), 2);
  for (int i : {2, 1}) {
    ASSERT_EQ(text(records[i], "%01#RT"), 0);
    EXPECT_EQ(units[i]->frame_log().entries(plcsim::Direction::received).size(), 2u) << i;
  }
  EXPECT_EQ(units[0]->frame_log().entries(plcsim::Direction::received).size(), 1u);
}

// Server mode: a task that names its unit takes only that unit; one that
// connects from elsewhere is refused on the spot.
TEST_F(EtherPortTest, ServerTaskTakesOnlyTheUnitItNames) {
  std::uint16_t computer_port = 0;
  {
    auto probe = platform::TcpListener::listen(kLoopback, 0);
    ASSERT_TRUE(probe);
    computer_port = probe->port();
  }
  OpenRecord record = unit_record(1, 0, kPortEthernetServer);
  record.line_word2 = computer_port;
  put_text(record.unit_name, "127.0.0.2");
  ASSERT_EQ(open(record), 0);
  auto window = platform::LivenessToken::create();
  ASSERT_TRUE(window);
  QorTaskGetDataHandle(1)->task_window = window.value()->id();
  IpunitEntry entry{};
  ASSERT_EQ(QorMgrIpunitSearchData(1, computer_port, &entry), 1);
  EXPECT_EQ(entry.state, kIpunitListening);

  const RequestRecord check = request_for(record, "");
  EXPECT_EQ(text(record, "%01#RT"), kErrEtherListening) << "no unit yet";
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CONNECT, bytes_of(record)), kErrTaskNotOpen);

  auto stranger = platform::TcpSocket::connect(kLoopback, computer_port, 2000);
  ASSERT_TRUE(stranger);
  EXPECT_EQ(port_->CheckClients(), 0);
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)), 0);
  std::byte buffer[8];
  auto refused = stranger->receive(buffer, 5000);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->closed);

  auto unit = platform::TcpSocket::create();
  ASSERT_TRUE(unit);
  ASSERT_TRUE(unit->bind("127.0.0.2", 0));
  auto connected = unit->connect_step(kLoopback, computer_port, 2000);
  ASSERT_TRUE(connected && *connected);
  EXPECT_TRUE(eventually([&] {
    port_->CheckClients();
    return port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)) == kMgrServerConnected;
  }));
  ASSERT_EQ(QorMgrIpunitSearchData(1, computer_port, &entry), 1);
  EXPECT_EQ(entry.state, kIpunitAccepted);
  EXPECT_STREQ(entry.unit_address, "127.0.0.2");
  EXPECT_EQ(entry.unit_port, unit->local_port());
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)), kMgrServerConnected)
      << "asked again, the unit is still there";

  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CONNECT, bytes_of(record)), 0);
  ASSERT_EQ(QorMgrIpunitSearchData(1, computer_port, &entry), 1);
  EXPECT_EQ(entry.state, kIpunitConnected);
  EXPECT_STREQ(entry.unit_address, "127.0.0.2");
  EXPECT_TRUE(line().has_socket(1));
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)), kMgrServerConnected)
      << "and once taken";

  // The unit leaves: the task listens again, for the unit it names.
  unit->close();
  EXPECT_TRUE(eventually([&] {
    port_->CheckClients();
    return QorMgrIpunitSearchData(1, computer_port, &entry) == 1 &&
           entry.state == kIpunitListening;
  }));
  EXPECT_STREQ(entry.unit_address, "127.0.0.2");
  EXPECT_FALSE(line().has_socket(1));
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CHECK, bytes_of(check)), 0) << "no unit now";
  EXPECT_EQ(text(record, "%01#RT"), kErrEtherListening);
}

}  // namespace
