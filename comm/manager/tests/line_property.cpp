#include "line_property.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <vector>

#include "comm_log.h"
#include "ethernet/ether_connections.h"
#include "ethernet/ether_text.h"
#include "frame_check.h"
#include "ledger/owed_answers.h"
#include "ledger/settle_station.h"
#include "line.h"
#include "line_exchange.h"
#include "plclink/codes.h"
#include "text_frame.h"

namespace commmanager_test {

std::uint32_t InputChoices::below(std::uint32_t n) {
  if (n <= 1) return 0;
  std::uint32_t value = 0;
  for (std::uint32_t span = 1; span < n && !bytes_.empty(); span <<= 8) {
    value = value << 8 | static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
  }
  return value % n;
}

namespace {

using commmanager::framed_text;
using commmanager::WriteMode;

constexpr std::uint32_t kTimeoutMs = 1000;
constexpr std::uint32_t kResendWaitMs = 1000;
// A frame on a serial port opened again waits this long for its reply.
constexpr std::uint32_t kReopenedWaitMs = 1000;
constexpr int kEtherTries = 3;
// What a raw text's answer is read into.
constexpr std::size_t kRawReplyMost = 2100;
constexpr int kDirtyRequestsMost = 40;
constexpr int kCleanRequests = 16;
// Requests of one station that may fail once the stations answer well.
constexpr int kRightWithin = 3;
// Settle frames a request of a station that answers well may take beyond
// its pace: one already owed, sent again, whose answer ends less than a
// round; a free one after it; one whose answer is a refusal.
constexpr std::size_t kSettleRoundsBeyondPace = 3;
// The ledger's bytes for two stations, at most: its runs, the repeated
// answers it knows. Its runs and what it keeps of a reply coming in are
// held to the code's own bounds below.
constexpr std::size_t kHeldMost = 4u << 20;
// A request's own time on the line, at most: its settle frames, tries,
// re-sends and pauses, each read bounded by its whole time.
constexpr std::uint32_t kRequestMsMost = 600000;
// Two stations behind the line and a link unit ("AA"), whose only settle
// frame is its address read.
constexpr const char* kStations[] = {"01", "02", "AA"};
constexpr std::string_view kLinkUnit = "AA";
constexpr int kRefusals[] = {41, 42, 43, 50, 53, 60, 61, 62};
// The echo of an answer that no frame asks for (an answer spoilt on the
// line in its command, its check code holding all the same): one that
// shares nothing with a real echo, its first or its second character.
std::string stray_echo(Choices& choices, std::string_view echo) {
  switch (choices.below(3)) {
    case 0: return std::string(1, echo[0]) + (echo[1] == 'Z' ? 'Y' : 'Z');
    case 1: return std::string("X") + echo[1];
    default: return "XQ";
  }
}

enum class LineKind { serial, ether_client, ether_server };

const char* name_of(LineKind kind) {
  switch (kind) {
    case LineKind::serial: return "serial line";
    case LineKind::ether_client: return "Ethernet, client mode";
    case LineKind::ether_server: return "Ethernet, server mode";
  }
  return "";
}

std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 80)) {
    if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      out += '.';
    } else {
      out += c;
    }
  }
  if (bytes.size() > 80) out += "...(" + std::to_string(bytes.size()) + ")";
  return out;
}

class Story {
 public:
  template <typename... Parts>
  void add(const Parts&... parts) {
    if (quiet_) return;
    std::ostringstream line;
    (line << ... << parts);
    lines_.push_back(line.str());
    if (lines_.size() > kLinesKept) lines_.pop_front();
  }
  // What happens meanwhile is not told (a burst of frames).
  void quiet(bool on) { quiet_ = on; }
  std::string text() const {
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
  }

 private:
  static constexpr std::size_t kLinesKept = 400;
  std::deque<std::string> lines_;
  bool quiet_ = false;
};

// A frame written on the line and what became of its answer.
struct WrittenFrame {
  std::string text;     // as it went out
  std::string station;  // that answers it (empty: none)
  int request = 0;      // the request that wrote it
  int task = 0;         // the task that request was of
  bool own = false;     // the request's own text (a settle frame is not)
  int epoch = 0;        // the line's epoch or the connection it went on
  std::string answer;   // what the station sent for it (what of it came, when cut short)
  // The frame whose answer the station sent: this one, or for a repeat
  // request the frame whose answer it repeated (0: no answer).
  std::uint64_t source = 0;
  bool whole = false;   // the answer left the station whole, for this frame
  std::size_t pieces = 0;
  std::size_t delivered = 0;
  bool lost = false;  // some of its answer never reached the manager
  // How many frames had been written when the last piece of its answer
  // reached the manager.
  std::uint64_t delivered_by = 0;

  bool answered_whole() const { return whole && !lost && pieces > 0 && delivered == pieces; }
};

// Bytes on their way: a piece of a frame's answer (frame 0: noise).
struct Piece {
  std::string bytes;
  std::uint64_t frame = 0;
  bool last = false;
  int epoch = 0;
};

// A line whose bytes come at the times the stations send them, on a clock
// that only moves when a read waits. It numbers every frame written, so
// that it knows which frame each byte answers. As an Ethernet unit's
// connection it is one connection at a time: in client mode a failed
// exchange closes it (what the stations were still to send on it is lost)
// and the next is made afresh with a ledger of its own.
class TimedLine final : public commmanager::Line, public commmanager::EtherConnections {
 public:
  using Heard = std::function<void(const std::string& frame, std::uint64_t id)>;
  using Written = std::function<void(std::uint64_t id)>;
  TimedLine(LineKind kind, std::uint32_t& now, Heard heard, Written written)
      : kind_(kind), now_(now), heard_(std::move(heard)), written_cb_(std::move(written)) {
    if (kind_ != LineKind::serial) connect();
  }

  int open(const plclink::OpenRecord&) override { return 0; }
  int close() override { return 0; }
  int send(std::span<const std::byte> bytes) override {
    if (selected_closed()) return plclink::kErrEtherSend;
    written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t end = written_.find('\r'); end != std::string::npos;
         end = written_.find('\r')) {
      WrittenFrame frame;
      frame.text = written_.substr(0, end + 1);
      written_.erase(0, end + 1);
      frame.station = std::string(commmanager::answering_station(frame.text));
      frame.request = request_;
      frame.task = task_;
      frame.own = frame.text == own_text_ || own_text_.empty();
      frame.epoch = epoch_;
      frames_.push_back(std::move(frame));
      const std::uint64_t id = frames_.size();
      written_cb_(id);
      heard_(frames_.back().text, id);
    }
    return 0;
  }
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override {
    if (selected_closed()) return plclink::kErrEtherReceive;
    for (;;) {
      if (coming_.empty() || coming_.begin()->first > now_ + timeout_ms) {
        now_ += timeout_ms;
        return 0;
      }
      auto first = coming_.begin();
      now_ = std::max(now_, first->first);
      Piece& piece = first->second;
      // What was on its way on a connection that has closed never comes.
      if (piece.epoch != epoch_ && kind_ == LineKind::ether_client) {
        lose(piece.frame);
        coming_.erase(first);
        continue;
      }
      const std::size_t n = std::min(buffer.size(), piece.bytes.size());
      std::memcpy(buffer.data(), piece.bytes.data(), n);
      delivered_.append(piece.bytes, 0, n);
      if (delivered_.size() > kDeliveredKept) {
        delivered_.erase(0, delivered_.size() - kDeliveredKept);
      }
      last_frame_ = piece.frame;
      last_whole_ = false;
      if (n == piece.bytes.size()) {
        if (piece.frame != 0) {
          WrittenFrame& answered = frames_[piece.frame - 1];
          ++answered.delivered;
          answered.delivered_by = frames_.size();
          last_whole_ = piece.last;
        }
        coming_.erase(first);
      } else {
        piece.bytes.erase(0, n);
      }
      return static_cast<int>(n);
    }
  }
  void flush() override {
    while (!coming_.empty() && coming_.begin()->first <= now_) {
      lose(coming_.begin()->second.frame);
      coming_.erase(coming_.begin());
    }
  }
  commmanager::EtherConnections* ethernet() override {
    return kind_ == LineKind::serial ? nullptr : this;
  }

  // A serial port closed and opened again: what had come and was not read
  // is gone; what is still on its way comes after.
  void reopen() {
    flush();
    for (WrittenFrame& frame : frames_) {
      if (frame.delivered > 0 && frame.delivered < frame.pieces) frame.lost = true;
    }
    ++epoch_;
  }

  // The Ethernet connection.
  void set_environment(const commmanager::LineTime&, const commmanager::EtherLineSettings&,
                       commmanager::ConnectProgress*) override {}
  int add_task(const plclink::IpunitEntry&, int) override { return 0; }
  void remove_task(int) override {}
  std::optional<plclink::IpunitEntry> task_entry(int) const override { return std::nullopt; }
  void set_task_entry(int, const plclink::IpunitEntry&) override {}
  int select(int, const plclink::IpunitEntry&, const commmanager::FrameRouting&) override {
    if (selected_closed()) connect();
    return 0;
  }
  void set_framing(commmanager::EtherFraming) override {}
  void exchange_failed() override {
    if (kind_ != LineKind::ether_client || !ledger_) return;
    ledger_.reset();
    on_close_();
  }
  bool selected_closed() const override { return kind_ != LineKind::serial && !ledger_; }
  std::shared_ptr<commmanager::LineLedger> selected_ledger() override { return ledger_; }
  int reconnect(int) override {
    if (kind_ != LineKind::ether_client) return plclink::kErrEtherListening;
    connect();
    return 0;
  }
  std::vector<plclink::IpunitEntry> release_lost_units() override { return {}; }
  void accept_units() override {}
  std::optional<commmanager::AcceptedUnit> accepted_unit(int) const override {
    return std::nullopt;
  }
  void take_accepted_unit(int) override {}
  bool has_socket(int) const override { return !selected_closed(); }

  // The stations' side.
  void send_at(std::uint32_t at, std::string bytes, std::uint64_t frame = 0, bool last = false) {
    if (bytes.empty()) return;
    if (frame != 0) ++frames_[frame - 1].pieces;
    coming_.emplace(at, Piece{std::move(bytes), frame, last, frame != 0 ? frames_[frame - 1].epoch : epoch_});
  }
  // The last bytes the line carries before what is sent at `at`: the end
  // of what came already and what is to come before it.
  std::string before(std::uint32_t at) const {
    std::string bytes = delivered_;
    for (auto it = coming_.begin(); it != coming_.end() && it->first <= at; ++it) {
      bytes += it->second.bytes;
    }
    return bytes;
  }
  // What is still to come comes at once, in its order: the stations go on
  // with all they held. The time the last of it comes.
  std::uint32_t hurry() {
    std::vector<Piece> later;
    while (!coming_.empty() && std::prev(coming_.end())->first > now_) {
      auto last = std::prev(coming_.end());
      later.push_back(std::move(last->second));
      coming_.erase(last);
    }
    std::uint32_t at = now_;
    for (auto it = later.rbegin(); it != later.rend(); ++it) coming_.emplace(++at, std::move(*it));
    return at + 1;
  }

  // The requests' side.
  void begin_request(int request, int task, std::string own_text) {
    request_ = request;
    task_ = task;
    own_text_ = std::move(own_text);
  }
  void on_close(std::function<void()> closed) { on_close_ = std::move(closed); }
  WrittenFrame& frame(std::uint64_t id) { return frames_[id - 1]; }
  const WrittenFrame& frame(std::uint64_t id) const { return frames_[id - 1]; }
  std::uint64_t frames_written() const { return frames_.size(); }
  // The frame whose answer's last piece the manager received last (0:
  // noise, or not an answer's end).
  std::uint64_t last_answer_received() const { return last_whole_ ? last_frame_ : 0; }
  int epoch() const { return epoch_; }
  LineKind kind() const { return kind_; }
  // Nothing is on its way to the manager.
  bool quiet() const { return coming_.empty(); }

 private:
  void connect() {
    ++epoch_;
    ledger_ = std::make_shared<commmanager::LineLedger>();
  }
  void lose(std::uint64_t frame) {
    if (frame != 0) frames_[frame - 1].lost = true;
  }

  LineKind kind_;
  std::uint32_t& now_;
  Heard heard_;
  Written written_cb_;
  std::function<void()> on_close_ = [] {};
  // Longer than any reply.
  static constexpr std::size_t kDeliveredKept = 4096;
  std::string written_;
  std::string delivered_;
  std::multimap<std::uint32_t, Piece> coming_;
  std::deque<WrittenFrame> frames_;
  std::uint64_t last_frame_ = 0;
  bool last_whole_ = false;
  int epoch_ = 0;
  int request_ = 0;
  int task_ = 0;
  std::string own_text_;
  std::shared_ptr<commmanager::LineLedger> ledger_;
};

std::string hex_word(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%02X%02X", value & 0xFF, (value >> 8) & 0xFF);
  return text;
}

// The value a station holds at an address: every station and address
// tells apart.
unsigned word_at(const std::string& station, int address) {
  const unsigned base = station == "01" ? 0x1000 : station == "02" ? 0x8000 : 0x4000;
  return static_cast<unsigned>(base ^ (address * 0x9E5 % 0x7FF1)) & 0xFFFF;
}

std::string reply_of(const std::string& body) { return framed_text(body, WriteMode::frame); }

// What a station answers to a frame (as written), success and refusal.
struct Answers {
  std::string success;
  std::string refusal;
};

Answers answers_to(const std::string& frame) {
  const std::string head = frame.substr(0, 3);  // start character and station
  const std::string station = frame.substr(1, 2);
  const std::size_t code_at = frame.size() >= 3 ? frame.size() - 3 : 0;
  const std::string command = frame.size() > 7 ? frame.substr(4, code_at - 4) : "";
  std::string data;
  if (command.rfind("RDD", 0) == 0 || command.rfind("RCCR", 0) == 0) {
    const std::size_t digits = command[1] == 'D' ? 5 : 4;
    const std::size_t at = command[1] == 'D' ? 3 : 4;
    const int first = std::stoi(command.substr(at, digits));
    const int last = std::stoi(command.substr(at + digits, digits));
    data = "$" + command.substr(0, 2);
    for (int address = first; address <= last; ++address) {
      data += hex_word(word_at(station, address + (command[1] == 'D' ? 0 : 50000)));
    }
  } else if (command == "RT") {
    data = "$RT4011010000000000" + hex_word(word_at(station, 0));
  } else if (command == "LA") {
    data = "$LA" + hex_word(word_at(station, 1)) + hex_word(word_at(station, 2));
  } else if (command.rfind("WDD", 0) == 0) {
    data = "$WD";
  } else {
    data = "$" + command.substr(0, 2);
  }
  unsigned hash = 0;
  for (const char c : frame) hash = hash * 31 + static_cast<unsigned char>(c);
  char refusal[8];
  std::snprintf(refusal, sizeof refusal, "!%02d", kRefusals[hash % std::size(kRefusals)]);
  return {reply_of(head + data), reply_of(head + refusal)};
}

// Bytes that are no whole reply: no CR follows a start character and a
// check code that holds, in the noise or before it on the line (noise
// right after a cut reply could end it). An 8-bit check code cannot tell
// such a reply from the station's own. Nor does noise carry a start
// character, a station and a reply's mark after it: that is an answer
// begun, which tells that its station heard a frame.
std::string noise_of(Choices& choices, const std::string& station, const std::string& before) {
  static constexpr std::string_view kBytes = "%<$!&0123456789ABCDEFRDT\r\n\x00\xff";
  std::string noise;
  const std::uint32_t length = 1 + choices.below(24);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (choices.one_in(8)) {
      // The head of a reply of the station (its mark is spoilt below).
      noise += "%" + station + std::string(choices.one_in(2) ? "$" : "!");
    } else {
      noise += kBytes[choices.below(static_cast<std::uint32_t>(kBytes.size()))];
    }
  }
  std::string line = before + noise;
  for (std::size_t at = std::max<std::size_t>(before.size(), 3); at < line.size(); ++at) {
    if ((line[at] == '$' || line[at] == '!') && (line[at - 3] == '%' || line[at - 3] == '<')) {
      line[at] = 'X';
    }
  }
  // A CR after a start character could close a reply whose check code
  // happens to hold: such a CR is replaced.
  for (std::size_t at = line.find('\r', before.size()); at != std::string::npos;
       at = line.find('\r', at + 1)) {
    const std::size_t start = line.find_last_of("%<", at);
    if (start != std::string::npos &&
        commmanager::test_check_code(std::string_view(line).substr(start, at + 1 - start), false) == 0) {
      line[at] = 'X';
    }
  }
  return line.substr(before.size());
}

// The stations behind the line: each answers the frames it hears in
// order, one at a time, as the case's choices say, and answers the repeat
// request with its last answer.
class Stations {
 public:
  Stations(Choices& choices, std::uint32_t& now, Story& story)
      : choices_(choices), now_(now), story_(story) {}
  void attach(TimedLine& line) { line_ = &line; }
  // The link unit never answers frames holding `text` (empty: none), even
  // once the stations answer well; or, `refuses`, it refuses them at once.
  void unit_deaf_to(std::string text, bool refuses) {
    unit_deaf_to_ = std::move(text);
    unit_refuses_ = refuses;
  }

  void heard(const std::string& frame, std::uint64_t id) {
    if (frame.size() < 7 || commmanager::answering_station(frame).empty()) return;
    const std::string station = frame.substr(1, 2);
    const bool unit_deaf = station == kLinkUnit && !unit_deaf_to_.empty() &&
                           frame.find(unit_deaf_to_) != std::string::npos;
    if (unit_deaf && !unit_refuses_) {
      story_.add("  ", station, " never answers ", shown(frame));
      return;
    }
    Station& s = station_[station];
    Answers answers = answers_to(frame);
    if (unit_deaf) {
      line_->frame(id).source = id;
      s.last_answer_of = id;
      send(s, std::max({now_ + 5, s.free_at, line_free_at_}), answers.refusal, "refusal", id);
      return;
    }
    // What the station's answer to the frame stands for: the frame's own,
    // or for the repeat request the answer it gave last, whichever frame
    // that was (the one asked about, if it heard that).
    std::uint64_t repeated = 0;
    if (frame.substr(3, 3) == "#RQ") {
      answers.success = s.last_answer.empty() ? answers.refusal : s.last_answer;
      if (!s.last_answer.empty()) repeated = s.last_answer_of;
    }
    WrittenFrame& written = line_->frame(id);
    const auto answered_with = [&](const std::string& answer) {
      const std::uint64_t source = repeated != 0 && answer == answers.success ? repeated : id;
      written.source = source;
      s.last_answer_of = source;
    };
    const std::uint32_t turnaround = 5 + choices_.below(clean_ ? 60 : 400);
    std::uint32_t start = std::max({now_ + turnaround, s.free_at, line_free_at_});
    if (clean_) {
      send(s, start, answers.success, "answer", id);
      answered_with(answers.success);
      return;
    }
    if (s.deaf_for > 0) {
      --s.deaf_for;
      return;
    }
    if (choices_.one_in(40)) {
      s.deaf_for = choices_.below(2000);
      story_.add("  ", station, " hears none of the next ", s.deaf_for + 1, " frames");
      return;
    }
    if (choices_.one_in(10)) {
      story_.add("  ", station, " did not hear ", shown(frame));
      return;
    }
    if (choices_.one_in(12)) {
      const std::uint32_t stall = 500 + choices_.below(9000);
      story_.add("  ", station, " stalls for ", stall, " ms");
      start += stall;
    }
    const std::string& answer = choices_.one_in(8) ? answers.refusal : answers.success;
    answered_with(answer);
    if (choices_.one_in(6)) {
      const std::string noise = noise_of(choices_, station, line_->before(start));
      story_.add("  noise at ", start, ": ", shown(noise));
      line_->send_at(start, noise);
      start += 1;
    }
    switch (choices_.below(15)) {
      case 0: {  // a pause in the middle of the answer
        const std::size_t cut = 1 + choices_.below(static_cast<std::uint32_t>(answer.size() - 1));
        const std::uint32_t pause = choices_.below(6000);
        story_.add("  ", station, " pauses ", pause, " ms after ", cut, " bytes of ", shown(answer),
                   " at ", start);
        written.answer = answer;
        written.whole = true;
        s.last_answer = answer;
        line_->send_at(start, answer.substr(0, cut), id);
        s.free_at = start + pause + 1;
        line_->send_at(s.free_at, answer.substr(cut), id, true);
        break;
      }
      case 1: {  // cut short for good
        const std::size_t cut = 1 + choices_.below(static_cast<std::uint32_t>(answer.size() - 1));
        story_.add("  ", station, " cut after ", cut, " bytes: ", shown(answer), " at ", start);
        written.answer = answer.substr(0, cut);
        s.last_answer = answer;
        line_->send_at(start, answer.substr(0, cut), id);
        s.free_at = start + 1;
        break;
      }
      case 2: {  // spoilt on the line
        std::string spoilt = answer;
        const std::size_t at = 3 + choices_.below(static_cast<std::uint32_t>(spoilt.size() - 4));
        spoilt[at] = spoilt[at] == 'Z' ? 'Y' : 'Z';
        if (commmanager::test_check_code(spoilt, false) == 0) spoilt[at] = '\0';
        s.last_answer = answer;
        send(s, start, spoilt, "spoilt answer", id, false);
        break;
      }
      case 3: {  // babble after the answer, in many pieces
        send(s, start, answer, "answer", id);
        babble(s, station);
        break;
      }
      case 4:
      case 5: {
        // An answer spoilt on the line in its command, its check code
        // holding all the same: it echoes a command no frame was sent
        // with. The station's own answer, repeated on request, is whole.
        std::string body = answer.substr(0, answer.size() - 3);
        if (body.size() < 6 || body[3] != '$') {
          send(s, start, answer, "answer", id);  // a refusal echoes no command
          break;
        }
        body.replace(4, 2, stray_echo(choices_, body.substr(4, 2)));
        send(s, start, reply_of(body), "answer of another command", id, false);
        s.last_answer = answer;
        break;
      }
      default:
        send(s, start, answer, "answer", id);
        break;
    }
    line_free_at_ = std::max(line_free_at_, s.free_at);
  }

  // From now on every frame is heard and answered whole and in time; what
  // is on its way still comes, at once.
  void answer_well() {
    clean_ = true;
    line_free_at_ = line_->hurry();
    for (auto& [name, station] : station_) {
      station.free_at = line_free_at_;
      station.deaf_for = 0;
    }
  }

 private:
  struct Station {
    std::uint32_t free_at = 0;
    std::uint32_t deaf_for = 0;  // frames it will not hear
    std::string last_answer;     // what the repeat request gets
    std::uint64_t last_answer_of = 0;  // the frame whose answer that is
  };
  void send(Station& s, std::uint32_t at, const std::string& bytes, const char* what,
            std::uint64_t id, bool whole = true) {
    story_.add("  ", what, " at ", at, ": ", shown(bytes));
    WrittenFrame& written = line_->frame(id);
    written.answer = bytes;
    written.whole = whole;
    if (whole) s.last_answer = bytes;
    line_->send_at(at, bytes, id, true);
    s.free_at = at + 1;
    line_free_at_ = std::max(line_free_at_, s.free_at);
  }
  // Text that runs on past any answer, in pieces that come a little apart:
  // a reply's start and its station first, or none.
  void babble(Station& s, const std::string& station) {
    const std::uint32_t pieces = 2 + choices_.below(60);
    std::uint32_t at = s.free_at;
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
      std::string piece = i == 0 && choices_.one_in(2) ? "%" + station + "$" : std::string();
      piece.append(20 + choices_.below(2000), 'A');
      bytes += piece.size();
      line_->send_at(at, std::move(piece));
      at += 1 + choices_.below(300);
    }
    story_.add("  ", station, " babbles ", bytes, " bytes in ", pieces, " pieces from ", s.free_at,
               " to ", at);
    s.free_at = at;
  }

  Choices& choices_;
  std::uint32_t& now_;
  Story& story_;
  TimedLine* line_ = nullptr;
  std::map<std::string, Station> station_;
  std::uint32_t line_free_at_ = 0;
  bool clean_ = false;
  std::string unit_deaf_to_;
  bool unit_refuses_ = false;
};

enum class RequestKind {
  frame,     // a text frame with its tries
  repeat,    // the repeat request, "#RQ"
  raw,       // a raw text
  reopened,  // a frame on a serial port opened again first
};

struct Request {
  RequestKind kind = RequestKind::frame;
  int task = 1;      // whose request it is
  std::string text;  // as the caller writes it
  bool expects_reply = true;
  bool one_try = false;
  // A raw text written as it stands (it carries its check code and CR).
  bool as_is = false;
  bool non_blocking = false;  // a port opened again: its reply read without blocking
  // Sent this many times, each time another frame without a reply of
  // another shape, before the request (a caller that never reads).
  int burst = 0;
};

// Station 01 mostly, 02 often, the link unit now and then.
std::string station_of(Choices& choices) {
  if (choices.one_in(8)) return std::string(kLinkUnit);
  return kStations[choices.one_in(3) ? 1 : 0];
}

std::string frame_text_of(Choices& choices, const std::string& station) {
  char text[40];
  // The link unit is asked for its address mostly.
  if (station == kLinkUnit && !choices.one_in(4)) return "%" + station + "#LA";
  switch (choices.below(11)) {
    case 0:
      std::snprintf(text, sizeof text, "%%%s#RT", station.c_str());
      break;
    case 1: {
      const int address = static_cast<int>(choices.below(9000));
      std::snprintf(text, sizeof text, "%%%s#WDD%05d%05d%s", station.c_str(), address, address,
                    hex_word(choices.below(0x10000)).c_str());
      break;
    }
    case 2: {
      const int first = static_cast<int>(choices.below(100));
      std::snprintf(text, sizeof text, "%%%s#RCCR%04d%04d", station.c_str(), first,
                    first + static_cast<int>(choices.below(4)));
      break;
    }
    case 3: {
      // A timer's set or elapsed values: the echoes of the last settle
      // frames, so that a flood may leave every settle frame's shape owed.
      const int first = static_cast<int>(choices.below(100));
      std::snprintf(text, sizeof text, "%%%s#R%c%04d%04d", station.c_str(),
                    choices.one_in(2) ? 'S' : 'K', first, first + static_cast<int>(choices.below(4)));
      break;
    }
    default: {
      // Reads of 1 to 40 words; past what a normal frame holds, a long one.
      // Few addresses, so that reads of the same words come again.
      const int words = 1 + static_cast<int>(choices.below(40));
      const int first = static_cast<int>(choices.below(choices.one_in(3) ? 20 : 9000));
      std::snprintf(text, sizeof text, "%c%s#RDD%05d%05d", words > 27 ? '<' : '%',
                    station.c_str(), first, first + words - 1);
      break;
    }
  }
  return text;
}

// The request that just failed, for its task to ask the answer again.
struct Failed {
  int task = 0;  // 0: the last request did not fail
  std::string station;
};

Request request_of(Choices& choices, LineKind line, int tasks, const std::string& last_station,
                   const Failed& failed) {
  Request request;
  request.task = 1 + static_cast<int>(choices.below(static_cast<std::uint32_t>(tasks)));
  const std::string station = station_of(choices);
  const std::uint32_t kind = choices.below(20);
  // A caller whose frame failed often asks its station at once for the
  // answer it missed.
  if (failed.task != 0 && choices.one_in(3)) {
    request.kind = RequestKind::repeat;
    request.task = failed.task;
    request.text = "%" + failed.station + "#RQ";
    return request;
  }
  if (kind == 0 && !last_station.empty()) {
    request.kind = RequestKind::repeat;
    // Sent for one try it would take any station's answer: it echoes no
    // command, and a frame of one try is not compared with the station.
    request.text = "%" + last_station + "#RQ";
    // Now and then one that reads nothing (a caller that goes on without
    // its answer): it goes whatever came before it.
    request.expects_reply = !choices.one_in(6);
    return request;
  }
  request.text = frame_text_of(choices, station);
  if (kind <= 2) {
    request.kind = RequestKind::raw;
    // On Ethernet a raw text is always the caller's whole message.
    request.as_is = line != LineKind::serial || choices.one_in(2);
  } else if (kind == 3 && line == LineKind::serial) {
    request.kind = RequestKind::reopened;
    request.non_blocking = choices.one_in(4);
  }
  request.expects_reply = !choices.one_in(5);
  request.one_try = request.kind != RequestKind::reopened && request.expects_reply &&
                    choices.one_in(4);
  if (request.kind == RequestKind::frame && choices.one_in(25)) {
    request.burst = 1 + static_cast<int>(choices.below(1500));
  }
  return request;
}

// The frames a station was written since its line was last settled, and
// whether their answers may have been read in a way that can spoil them (a
// plain read of a port opened again takes noise in front of an answer as
// part of it).
struct SettledSince {
  std::uint64_t first = 0;  // 0: never settled
  int epoch = 0;
  bool plain_read = false;
};

class Case {
 public:
  explicit Case(Choices& choices)
      : choices_(choices),
        kind_(static_cast<LineKind>(choices.below(3))),
        stations_(choices, now_, story_),
        line_(kind_, now_,
              [this](const std::string& frame, std::uint64_t id) { stations_.heard(frame, id); },
              [this](std::uint64_t id) { written(id); }) {
    stations_.attach(line_);
    line_.on_close([this] { story_.add("  the connection closes"); });
    resends_.count = kind_ == LineKind::serial && choices.one_in(2) ? 3 : 0;
    resends_.wait_ms = kResendWaitMs;
    ether_tries_ = choices.one_in(4) ? 1 : kEtherTries;
    // Two tasks share the line (or the connection, in client mode); a task
    // in server mode has a connection of its own.
    tasks_ = kind_ == LineKind::ether_server ? 1 : 2;
    // The link unit may leave one of the reads that settle it unanswered
    // for good, or one it is never to be settled with (its link
    // information); or it may refuse a settle read it does not take.
    static constexpr const char* kUnitDeafTo[] = {"", "#34", "#EX00RT10", "#39"};
    const std::string deaf = kUnitDeafTo[choices.below(std::size(kUnitDeafTo))];
    const bool refuses = !deaf.empty() && deaf != std::string("#39") && choices.one_in(2);
    stations_.unit_deaf_to(deaf, refuses);
    // A refusal of a read the unit does not take tells no more than
    // silence: such settle frames are counted alike.
    unit_deaf_to_ = deaf;
    story_.add(name_of(kind_), ", re-sends: ", resends_.count, ", tries on Ethernet: ",
               ether_tries_, ", tasks: ", tasks_,
               deaf.empty()  ? std::string()
               : refuses     ? ", the link unit refuses " + deaf
                             : ", the link unit never answers " + deaf);
  }

  LinePropertyCase run() {
    const int dirty = static_cast<int>(choices_.below(kDirtyRequestsMost + 1));
    std::map<std::string, int> clean_requests;  // per station, since the stations answer well
    std::string last_station;
    Failed failed;
    for (int n = 0; n < dirty + kCleanRequests && failure_.empty(); ++n) {
      const bool clean = n >= dirty;
      if (n == dirty) {
        stations_.answer_well();
        story_.add("-- from now on every frame is answered whole and in time");
      }
      const Request request = request_of(choices_, kind_, tasks_, last_station, failed);
      failed = {};
      const std::string station = request.text.substr(1, 2);
      if (request.burst > 0) burst(request.burst);
      if (!failure_.empty()) break;
      story_.add("request ", n, " at ", now_, ": ", request.text, describe(request));

      std::optional<std::string> taken;
      const std::uint32_t started = now_;
      const std::size_t owed_before = owed_count(station);
      settle_frames_ = 0;
      unanswered_settles_ = 0;
      const int code = exchange(n + 1, request, taken);
      if (!failure_.empty()) break;
      // A station that answers well is settled at the pace of its settle
      // frames: while every settle frame's shape is owed, the one sent
      // again ends at least as many frames as there are shapes (the
      // latest of their first owed copies), and once one is free its
      // answer ends everything.
      // (A station with no settle frame at all is held to one.)
      const std::size_t shapes =
          std::max<std::size_t>(commmanager::settle_frames(station).size(), 1);
      // (A settle frame the link unit never answers, or refuses, does not
      // count: a refusal may stand for any frame owed, and ends one.)
      if (clean && settle_frames_ - unanswered_settles_ > owed_before / shapes + kSettleRoundsBeyondPace) {
        fail("a station that answers well took " + std::to_string(settle_frames_) +
             " settle frames for the " + std::to_string(owed_before) + " frames it owed");
      }
      ++result_.requests;
      story_.add("  -> ", code, code == 0 && taken ? " " + shown(*taken) : std::string());
      if (request.kind == RequestKind::reopened) plain_read_seen_ = true;
      // A repeat request with nothing of its caller's to ask about goes
      // nowhere.
      if (request.kind == RequestKind::repeat && request.expects_reply && asked_.request < 0 &&
          line_.frames_written() != frames_at_start_) {
        fail("a repeat request went on the line with nothing of its task's to ask about");
      }

      if (now_ - started > kRequestMsMost) fail("a request took too long on the line");
      check_bounds();
      if (!request.expects_reply) continue;
      last_station = request.kind == RequestKind::repeat ? std::string() : station;
      const bool right = code == 0 && taken && taken_own_answer(*taken);
      if (code != 0 && request.kind != RequestKind::repeat) failed = {request.task, station};
      if (code == 0 && taken) {
        if (!right) fail("a request ended with 0 and another frame's answer");
        ++result_.answered;
      }
      // (An answer spoilt on the line, taken by a raw text untested, ends
      // nothing: the station may still owe it.)
      if (const std::uint64_t id = line_.last_answer_received();
          right && id != 0 && line_.frame(id).whole) {
        answered_by_[n + 1] = id;
      }
      // Once the stations answer well every answer is a success; a repeat
      // request may be refused its answer (-10012) when a settle frame was
      // the station's last, and is not counted. One that asks for the
      // answer its station's last frame got, read whole, gets it, once
      // nothing of before is still on its way.
      // A link unit that never answers one of its settle frames costs the
      // request that first sends it one: the manager cannot know before.
      const bool excused = unanswered_settles_ > 0 && !unanswered_settle_excused_;
      if (excused && !(right && (*taken)[3] == '$')) unanswered_settle_excused_ = true;
      if (clean && request.kind != RequestKind::repeat &&
          clean_requests[station]++ >= kRightWithin && !(right && (*taken)[3] == '$') &&
          !excused) {
        fail("a station that answers well was not right from its fourth request on");
      }
      if (clean && request.kind == RequestKind::repeat && repeat_on_quiet_line_ && !right) {
        const auto asked = answered_by_.find(asked_.request);
        if (asked != answered_by_.end() && asked->second == repeat_origin_) {
          fail("a repeat request of an answer read whole, to a station that answers well, "
               "was not answered (" + std::to_string(code) + ")");
        }
      }
      // The station heard the frame asked about: a reply to a copy of it
      // came, whole, spoilt on the line or cut short, while it owed nothing
      // before.
      // What it repeats is that frame's answer, and once it came whole it
      // is the request's.
      if (request.kind == RequestKind::repeat && !right && frame_heard_ && repeated_answer_came()) {
        fail("a repeat request of a frame whose reply came, its station owing nothing before, "
             "did not get its answer (" + std::to_string(code) + ")");
      }
    }
    result_.failure = failure_;
    return result_;
  }

 private:
  static std::string describe(const Request& request) {
    std::string text = " (task " + std::to_string(request.task) + ")";
    if (request.kind == RequestKind::repeat) text += " (repeat)";
    if (request.kind == RequestKind::raw) text += request.as_is ? " (raw, as it stands)" : " (raw)";
    if (request.kind == RequestKind::reopened) {
      text += request.non_blocking ? " (port opened again, read without blocking)"
                                   : " (port opened again)";
    }
    if (!request.expects_reply) text += " (no reply)";
    if (request.one_try) text += " (one try)";
    return text;
  }
  void fail(const std::string& what) {
    if (failure_.empty()) failure_ = what + "\n" + story_.text();
  }

  commmanager::LineLedger* ledger() {
    if (kind_ == LineKind::serial) return &serial_ledger_;
    connection_ledger_ = line_.selected_ledger();
    return connection_ledger_.get();
  }

  // The frames of a request written without reading (a caller that never
  // reads): each sent without a reply.
  void burst(int count) {
    story_.add("a burst of ", count, " frames without a reply at ", now_);
    story_.quiet(true);
    for (int i = 0; i < count && failure_.empty(); ++i) {
      Request frame;
      frame.task = 1 + static_cast<int>(choices_.below(static_cast<std::uint32_t>(tasks_)));
      frame.text = frame_text_of(choices_, station_of(choices_));
      frame.expects_reply = false;
      std::optional<std::string> taken;
      line_.begin_request(0, frame.task, std::string());
      exchange_frame(frame, taken);
      check_bounds();
    }
    story_.quiet(false);
  }

  int exchange(int number, const Request& request, std::optional<std::string>& taken) {
    request_ = request;
    request_number_ = number;
    own_first_ = 0;
    // As it goes on the line (a raw text written as it stands carries its
    // check code and CR already).
    own_text_ = framed_text(request.text, WriteMode::frame);
    line_.begin_request(number, request.task, own_text_);
    frames_at_start_ = line_.frames_written();
    // The frame a repeat request asks the answer of again is the last one
    // its station was written: the caller's own frame of that request (a
    // repeat request's own asks what that one asked), not a settle frame.
    repeat_origin_ = 0;
    asked_ = {};
    if (request.kind == RequestKind::repeat) {
      for (std::uint64_t id = line_.frames_written(); id > 0; --id) {
        if (line_.frame(id).station == request.text.substr(1, 2)) {
          repeat_origin_ = id;
          break;
        }
      }
      // Only the caller's own frame: another task's, or a settle frame,
      // leaves it nothing to ask about.
      if (repeat_origin_ != 0 && line_.frame(repeat_origin_).own &&
          line_.frame(repeat_origin_).task == request.task) {
        const WrittenFrame& origin = line_.frame(repeat_origin_);
        const auto asked = asked_of_.find(origin.request);
        asked_ = asked != asked_of_.end() ? asked->second : Asked{origin.request, origin.text};
      }
      asked_of_[number] = asked_;
      repeat_on_quiet_line_ = line_.quiet();
      frame_heard_ = repeat_on_quiet_line_ && !plain_read_seen_ && asked_.request >= 0 &&
                     heard_before(request.text.substr(1, 2));
    }
    switch (request.kind) {
      case RequestKind::frame:
      case RequestKind::repeat:
        return exchange_frame(request, taken);
      case RequestKind::raw:
        return exchange_raw(request, taken);
      case RequestKind::reopened:
        return exchange_reopened(request, taken);
    }
    return 0;
  }

  commmanager::ReadOptions text_options(const Request& request) const {
    commmanager::ReadOptions options;
    options.mode = commmanager::ReadMode::text;
    options.check_code = true;
    options.compare = !request.one_try;
    options.timeout_ms = kTimeoutMs;
    if (kind_ != LineKind::serial) options.extended_echo = commmanager::kEthernetExtendedEcho;
    return options;
  }

  int exchange_frame(const Request& request, std::optional<std::string>& taken) {
    const commmanager::ReadOptions options = text_options(request);
    if (kind_ == LineKind::serial) {
      commmanager::LineExchange exchange(line_, log_, request.task, time_, resends_,
                                         serial_ledger_);
      const commmanager::TextFrameTries tries{
          request.text, request.expects_reply, request.one_try,
          kTimeoutMs + static_cast<std::uint32_t>(resends_.count) * kResendWaitMs};
      return commmanager::exchange_text_frame(exchange, serial_ledger_, time_, tries, options,
                                              taken);
    }
    line_.select(1, {}, {});
    commmanager::EtherTextTries tries;
    tries.frame = {request.text, request.expects_reply, request.one_try, kTimeoutMs};
    tries.tries = request.one_try ? 1 : ether_tries_;
    tries.server = kind_ == LineKind::ether_server;
    return commmanager::exchange_ether_text(line_, line_, log_, request.task, time_, tries,
                                            options, taken);
  }

  int exchange_raw(const Request& request, std::optional<std::string>& taken) {
    const std::string text = request.as_is ? own_text_ : request.text;
    const commmanager::SingleText single{text,
                                         request.as_is ? WriteMode::as_is : WriteMode::frame,
                                         request.expects_reply,
                                         kTimeoutMs + static_cast<std::uint32_t>(resends_.count) *
                                                          kResendWaitMs};
    // One rule on every line; on Ethernet a raw text is always written as
    // it stands, its answer's check code untested.
    commmanager::ReadOptions options = commmanager::raw_text_read(
        text, request.as_is, request.one_try, false,
        kind_ == LineKind::serial ? commmanager::kSerialExtendedEcho
                                  : commmanager::kEthernetExtendedEcho);
    options.timeout_ms = kTimeoutMs;
    options.capacity = kRawReplyMost;
    if (kind_ == LineKind::serial) {
      commmanager::LineExchange exchange(line_, log_, request.task, time_, resends_,
                                         serial_ledger_);
      return commmanager::exchange_text_once(exchange, serial_ledger_, time_, single, options,
                                             taken);
    }
    // A failed read closes a client's connection; a repeat request refused
    // before it went leaves it.
    line_.select(1, {}, {});
    bool refused = false;
    const int result = commmanager::exchange_ether_raw_text(line_, line_, log_, request.task, time_,
                                                            single, options, taken, refused);
    if (refused) return plclink::kErrEtherNoReply;
    if (result != 0 && !commmanager::plc_refused(result)) line_.exchange_failed();
    return result;
  }

  int exchange_reopened(const Request& request, std::optional<std::string>& taken) {
    line_.reopen();
    serial_ledger_.port_closed();
    story_.add("  the port is opened again at ", now_);
    commmanager::ReadOptions options;
    options.mode = commmanager::ReadMode::plain;
    options.check_code = true;
    options.non_blocking = request.non_blocking;
    options.timeout_ms = kReopenedWaitMs;
    commmanager::LineExchange exchange(line_, log_, request.task, time_, resends_, serial_ledger_);
    const commmanager::SingleText frame{request.text, WriteMode::frame, request.expects_reply,
                                        kReopenedWaitMs};
    return commmanager::exchange_text_once(exchange, serial_ledger_, time_, frame, options, taken);
  }

  // A frame went out on the line. The first copy of a request's own frame
  // that was settled before it marks the station settled; any other frame
  // of a request is a settle frame, which a station that answered every
  // frame since must not get.
  void written(std::uint64_t id) {
    const WrittenFrame& frame = line_.frame(id);
    if (frame.station.empty() || frame.request == 0) return;
    story_.add("  wrote ", shown(frame.text), " as frame ", id, frame.own ? "" : " (settle)");
    SettledSince& since = settled_[frame.station];
    if (frame.own) {
      if (own_first_ == 0) own_first_ = id;
      // A request with a settle frame's very text cannot tell its own
      // first copy from a settle frame: its station counts as settled from
      // an earlier point.
      if (own_first_ == id && settles(request_) && !is_settle_text(frame)) {
        since = {id, line_.epoch(), false};
      }
      // A plain read may take noise in front of an answer as part of it,
      // whichever station's: such an answer is not heard, and stays owed.
      if (own_first_ == id && request_.kind == RequestKind::reopened) {
        for (const char* station : kStations) settled_[station].plain_read = true;
      }
      return;
    }
    if (frame.station == request_.text.substr(1, 2)) ++settle_frames_;
    if (frame.station == kLinkUnit && !unit_deaf_to_.empty() &&
        frame.text.find(unit_deaf_to_) != std::string::npos) {
      ++unanswered_settles_;
    }
    // What went on a connection that has closed is owed no more (a new
    // connection has a ledger of its own); a serial line keeps its ledger
    // when its port is opened again.
    const bool connection = kind_ == LineKind::ether_client;
    if (connection && since.epoch != line_.epoch()) since = {};
    if (since.first == 0 || since.plain_read) return;
    for (std::uint64_t f = since.first; f < id; ++f) {
      const WrittenFrame& before = line_.frame(f);
      if (before.station != frame.station || (connection && before.epoch != line_.epoch())) {
        continue;
      }
      if (!before.answered_whole()) return;
    }
    fail("a settle frame went to a station that had answered every frame since it was settled: " +
         shown(frame.text));
  }
  static bool is_settle_text(const WrittenFrame& frame) {
    for (const commmanager::SettleFrame& settle : commmanager::settle_frames(frame.station)) {
      if (framed_text(settle.text, WriteMode::frame) == frame.text) return true;
    }
    return false;
  }
  // Whether the request's own frame goes out only once nothing its station
  // owes can pass for its answer.
  static bool settles(const Request& request) {
    return request.expects_reply && request.kind != RequestKind::repeat;
  }

  // Whether the answer taken is the answer to one of the request's own
  // frames: as the line knows it, the last answer the manager received,
  // whole, for a frame the request wrote with its own text. For the repeat
  // request, an answer whose source is the frame asked about (its late
  // answer, or the station's repeat of it), or the station's refusal of
  // the request itself; never the answer the station gave before, which it
  // repeats when it never heard the frame asked about. A read that does
  // not test the check code (a raw text written as it stands, as every raw
  // text on Ethernet) may take noise or an answer spoilt on the line, but
  // never a reply whose check code holds that is not its own; a plain read
  // of a port opened again may take what came before an answer as part of
  // it, and noise, but never another frame's whole answer.
  bool taken_own_answer(const std::string& taken) {
    const std::uint64_t id = line_.last_answer_received();
    const WrittenFrame* frame = id != 0 ? &line_.frame(id) : nullptr;
    const bool spoilt = commmanager::test_check_code(taken, false) != 0;
    if (request_.kind == RequestKind::repeat) {
      if (frame == nullptr || !frame->whole || frame->answer != taken) return false;
      // A repeat request of a link unit's address read may take any
      // address answer that carries the same addresses.
      if (alike_address_answer(id, taken, asked_.text)) return true;
      const WrittenFrame& source = line_.frame(frame->source);
      // The station's refusal of a copy of the request itself is the
      // request's own answer too, repeated or not; so is what it said to
      // an earlier repeat request of the task that asked the same (one
      // whose answer was not read, or the station's repeat of it).
      const auto earlier = asked_of_.find(source.request);
      const bool same_ask = asked_.request >= 0 && source.own && source.task == request_.task &&
                            earlier != asked_of_.end() &&
                            earlier->second.request == asked_.request &&
                            earlier->second.text == asked_.text;
      return (asked_.request >= 0 && source.request == asked_.request &&
              source.text == asked_.text) ||
             source.request == request_number_ || same_ask;
    }
    const bool own = (frame != nullptr && frame->request == request_number_ && frame->own) ||
                     alike_address_answer(id, taken, request_.text);
    const bool untested =
        request_.kind == RequestKind::raw && (request_.as_is || kind_ != LineKind::serial);
    if (request_.kind == RequestKind::reopened) {
      if (own) {
        const std::string& answer = frame->answer;
        return taken == answer ||
               (taken.size() > answer.size() &&
                taken.compare(taken.size() - answer.size(), answer.size(), answer) == 0);
      }
      return frame == nullptr || !frame->whole || frame->answer != taken;
    }
    if (own && frame->answer == taken && (frame->whole || (untested && spoilt))) return true;
    return !own && untested && spoilt;
  }

  // Whether the answer taken, the whole answer the manager received last
  // for frame `id`, carries what `asked` (the request's own frame, or the
  // one its repeat request asks about) asks for all the same: both are
  // address reads of the link unit (or frame `id` repeated
  // an address read's answer), and no frame that may change its addresses
  // went to it since that address read (its answers carry the same
  // addresses).
  bool alike_address_answer(std::uint64_t id, const std::string& taken,
                            const std::string& asked) const {
    const auto address_read = [](const std::string& text) {
      return text.rfind("%AA#LA", 0) == 0 && (text.size() == 6 || text.size() == 9);
    };
    if (id == 0 || !address_read(asked)) return false;
    const WrittenFrame& frame = line_.frame(id);
    // A repeat request's answer is the answer of the frame it repeated.
    const std::uint64_t source = frame.source != 0 ? frame.source : id;
    if (!frame.whole || frame.answer != taken || !address_read(line_.frame(source).text)) {
      return false;
    }
    for (std::uint64_t later = source + 1; later <= line_.frames_written(); ++later) {
      const WrittenFrame& other = line_.frame(later);
      if (other.station != kLinkUnit || other.text.size() < 6) continue;
      static constexpr std::string_view kReads[] = {"LA", "34", "39", "EX00RT", "EX0034", "RQ"};
      const std::string_view command = std::string_view(other.text).substr(4);
      if (other.text[3] == '#' &&
          std::none_of(std::begin(kReads), std::end(kReads),
                       [command](std::string_view read) { return command.starts_with(read); })) {
        return false;
      }
    }
    return true;
  }

  // The copies of the frame a repeat request asks about (asked_): the
  // frames its request wrote with its text, on the connection of now.
  bool asked_copy(const WrittenFrame& frame) const {
    return frame.own && frame.request == asked_.request && frame.text == asked_.text &&
           (kind_ != LineKind::ether_client || frame.epoch == line_.epoch());
  }
  // Whether, before a repeat request to `station`, the station had
  // answered every frame written to it here before the first copy of the
  // frame asked about, each whole, and a reply to a copy of that frame
  // came whole, spoilt on the line or cut short for good, its mark and its
  // command's echo as the station sent them.
  bool heard_before(const std::string& station) const {
    std::uint64_t first = 0;
    bool replied = false;
    for (std::uint64_t id = 1; id <= frames_at_start_; ++id) {
      const WrittenFrame& frame = line_.frame(id);
      if (frame.station != station || !asked_copy(frame)) continue;
      // A frame of a settle frame's very text may have gone as the settle
      // frame of its own request: the line cannot tell which copies were
      // the request's own, nor can the manager which the station heard.
      if (is_settle_text(frame)) return false;
      if (first == 0) first = id;
      const std::string& answer = frame.answer;
      const bool came = !answer.empty() && !frame.lost && frame.pieces > 0 &&
                        frame.delivered == frame.pieces && answer.size() >= 6;
      if (came && (answer[3] == '!' || (answer[3] == '$' &&
                                        answer.compare(4, 2, frame.text, 4, 2) == 0))) {
        replied = true;
      }
    }
    if (first == 0 || !replied) return false;
    for (std::uint64_t id = 1; id < first; ++id) {
      const WrittenFrame& frame = line_.frame(id);
      if (frame.station != station) continue;
      if (kind_ == LineKind::ether_client && frame.epoch != line_.epoch()) continue;
      if (!frame.answered_whole()) return false;
    }
    return true;
  }
  // Whether the station's repeat of the answer asked for came whole to the
  // manager during the repeat request, which wrote it once. (An answer
  // that comes between two tries of a request is heard as the next goes,
  // and not taken, whatever the request.)
  bool repeated_answer_came() const {
    if (line_.frames_written() != frames_at_start_ + 1) return false;
    const WrittenFrame& frame = line_.frame(line_.frames_written());
    return frame.request == request_number_ && frame.own && frame.answered_whole() &&
           frame.source != 0 && asked_copy(line_.frame(frame.source));
  }

  std::size_t owed_count(const std::string& station) {
    commmanager::LineLedger* owed = ledger();
    return owed == nullptr ? 0 : owed->owed.owed_count(station);
  }

  void check_bounds() {
    commmanager::LineLedger* owed = ledger();
    if (owed == nullptr) return;
    std::size_t runs = 0;
    for (const char* station : kStations) runs = std::max(runs, owed->owed.run_count(station));
    if (runs > commmanager::OwedAnswers::kRunsMost) {
      fail("the ledger kept " + std::to_string(runs) + " runs for a station, past its cap");
    }
    if (owed->owed.held_bytes() > kHeldMost || owed->coming.size() > commmanager::kReplyLimit) {
      fail("the ledger grew past its bound: " + std::to_string(owed->owed.held_bytes()) +
           " bytes, " + std::to_string(owed->coming.size()) + " coming");
    }
  }

  Choices& choices_;
  LineKind kind_;
  Story story_;
  std::uint32_t now_ = 0;
  Stations stations_;
  TimedLine line_;
  commmanager::CommLog log_{0};
  const commmanager::LineTime time_{[this] { return now_; },
                                    [this](std::uint32_t ms) { now_ += ms; }};
  commmanager::LineLedger serial_ledger_;
  std::shared_ptr<commmanager::LineLedger> connection_ledger_;
  commmanager::ResendPolicy resends_;
  int ether_tries_ = kEtherTries;
  int tasks_ = 1;
  // A plain read of a port opened again came: it may take noise in front
  // of an answer as part of it, and leave that answer owed.
  bool plain_read_seen_ = false;
  // The frames written before the request.
  std::uint64_t frames_at_start_ = 0;
  // The repeat request asks about a frame its station heard (heard_before).
  bool frame_heard_ = false;
  Request request_;
  int request_number_ = 0;
  std::string own_text_;
  std::uint64_t own_first_ = 0;
  std::uint64_t repeat_origin_ = 0;
  // What a repeat request asks about: the request whose own frame's answer
  // it asks for again, and that frame's text (-1: none of the caller's).
  struct Asked {
    int request = -1;
    std::string text;
  };
  Asked asked_;
  std::map<int, Asked> asked_of_;
  // The repeat request began with nothing on its way on the line.
  bool repeat_on_quiet_line_ = false;
  // The requests that ended with 0 and their own answer, whole, and the
  // frame whose answer they took.
  std::map<int, std::uint64_t> answered_by_;
  std::size_t settle_frames_ = 0;  // of the request's station, in the request
  // Settle frames the link unit never answers, in the request, and whether
  // a request failed for one already.
  std::size_t unanswered_settles_ = 0;
  bool unanswered_settle_excused_ = false;
  std::string unit_deaf_to_;
  std::map<std::string, SettledSince> settled_;
  std::string failure_;
  LinePropertyCase result_;
};

}  // namespace

LinePropertyCase check_line_properties(Choices& choices) {
  Case one(choices);
  return one.run();
}

}  // namespace commmanager_test
