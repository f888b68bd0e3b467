#include "line_property.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "comm_log.h"
#include "frame_check.h"
#include "line.h"
#include "line_exchange.h"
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
constexpr int kDirtyRequestsMost = 40;
constexpr int kCleanRequests = 16;
// Requests of one station that may fail once the stations answer well.
constexpr int kRightWithin = 3;
// The ledger's bytes for two stations, at most: its runs, the repeated
// answers it knows and what is kept of a reply coming in.
constexpr std::size_t kHeldMost = 4u << 20;
// A request's own time on the line, at most: its settle frames, tries,
// re-sends and pauses, each read bounded by its whole time.
constexpr std::uint32_t kRequestMsMost = 600000;
constexpr const char* kStations[] = {"01", "02"};
constexpr int kRefusals[] = {41, 42, 43, 50, 53, 60, 61, 62};

// A line whose bytes come at the times the stations send them, on a clock
// that only moves when a read waits.
class TimedLine final : public commmanager::Line {
 public:
  using Heard = std::function<void(const std::string& frame)>;
  TimedLine(std::uint32_t& now, Heard heard) : now_(now), heard_(std::move(heard)) {}

  int open(const plclink::OpenRecord&) override { return 0; }
  int close() override { return 0; }
  int send(std::span<const std::byte> bytes) override {
    written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t end = written_.find('\r'); end != std::string::npos;
         end = written_.find('\r')) {
      const std::string frame = written_.substr(0, end + 1);
      written_.erase(0, end + 1);
      heard_(frame);
    }
    return 0;
  }
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override {
    if (coming_.empty() || coming_.begin()->first > now_ + timeout_ms) {
      now_ += timeout_ms;
      return 0;
    }
    auto first = coming_.begin();
    now_ = std::max(now_, first->first);
    const std::size_t n = std::min(buffer.size(), first->second.size());
    std::memcpy(buffer.data(), first->second.data(), n);
    delivered_.append(first->second, 0, n);
    if (delivered_.size() > kDeliveredKept) delivered_.erase(0, delivered_.size() - kDeliveredKept);
    if (n == first->second.size()) {
      coming_.erase(first);
    } else {
      first->second.erase(0, n);
    }
    return static_cast<int>(n);
  }
  void flush() override {
    while (!coming_.empty() && coming_.begin()->first <= now_) coming_.erase(coming_.begin());
  }

  void send_at(std::uint32_t at, std::string bytes) {
    if (!bytes.empty()) coming_.emplace(at, std::move(bytes));
  }
  // The last bytes the line carries before what is sent at `at`: the end
  // of what came already and what is to come before it.
  std::string before(std::uint32_t at) const {
    std::string bytes = delivered_;
    for (auto it = coming_.begin(); it != coming_.end() && it->first <= at; ++it) bytes += it->second;
    return bytes;
  }
  // What is still to come comes at once, in its order: the stations go on
  // with all they held. The time the last of it comes.
  std::uint32_t hurry() {
    std::vector<std::string> later;
    while (!coming_.empty() && std::prev(coming_.end())->first > now_) {
      auto last = std::prev(coming_.end());
      later.push_back(std::move(last->second));
      coming_.erase(last);
    }
    std::uint32_t at = now_;
    for (auto it = later.rbegin(); it != later.rend(); ++it) coming_.emplace(++at, std::move(*it));
    return at + 1;
  }

 private:
  std::uint32_t& now_;
  Heard heard_;
  // Longer than any reply.
  static constexpr std::size_t kDeliveredKept = 4096;
  std::string written_;
  std::string delivered_;
  std::multimap<std::uint32_t, std::string> coming_;
};

std::string hex_word(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%02X%02X", value & 0xFF, (value >> 8) & 0xFF);
  return text;
}

// The value a station holds at an address: every station and address
// tells apart.
unsigned word_at(const std::string& station, int address) {
  return static_cast<unsigned>((station == "01" ? 0x1000 : 0x8000) ^ (address * 0x9E5 % 0x7FF1)) &
         0xFFFF;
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
  const std::string command = frame.substr(4, frame.size() - 4 - 3);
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
// such a reply from the station's own.
std::string noise_of(Choices& choices, const std::string& station, const std::string& before) {
  static constexpr std::string_view kBytes = "%<$!&0123456789ABCDEFRDT\r\n\x00\xff";
  std::string noise;
  const std::uint32_t length = 1 + choices.below(24);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (choices.one_in(8)) {
      noise += "%" + station;
    } else {
      noise += kBytes[choices.below(static_cast<std::uint32_t>(kBytes.size()))];
    }
  }
  // A CR after a start character could close a reply whose check code
  // happens to hold: such a CR is replaced.
  std::string line = before + noise;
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

// The stations of the line: each answers the frames it hears in order,
// one at a time, as the case's choices say.
class Stations {
 public:
  Stations(Choices& choices, std::uint32_t& now, Story& story)
      : choices_(choices), now_(now), story_(story) {}
  void attach(TimedLine& line) { line_ = &line; }

  void heard(const std::string& frame) {
    const std::string station = frame.substr(1, 2);
    Station& s = station_[station];
    const Answers answers = answers_to(frame);
    const std::uint32_t turnaround = 5 + choices_.below(clean_ ? 60 : 400);
    std::uint32_t start = std::max({now_ + turnaround, s.free_at, line_free_at_});
    if (clean_) {
      send(s, start, answers.success, "answer");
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
    if (choices_.one_in(6)) {
      const std::string noise = noise_of(choices_, station, line_->before(start));
      story_.add("  noise at ", start, ": ", shown(noise));
      line_->send_at(start, noise);
      start += 1;
    }
    switch (choices_.below(12)) {
      case 0: {  // a pause in the middle of the answer
        const std::size_t cut = 1 + choices_.below(static_cast<std::uint32_t>(answer.size() - 1));
        const std::uint32_t pause = choices_.below(6000);
        story_.add("  ", station, " pauses ", pause, " ms after ", cut, " bytes of ", shown(answer),
                   " at ", start);
        line_->send_at(start, answer.substr(0, cut));
        s.free_at = start + pause + 1;
        line_->send_at(s.free_at, answer.substr(cut));
        break;
      }
      case 1: {  // cut short for good
        const std::size_t cut = 1 + choices_.below(static_cast<std::uint32_t>(answer.size() - 1));
        story_.add("  ", station, " cut after ", cut, " bytes: ", shown(answer), " at ", start);
        line_->send_at(start, answer.substr(0, cut));
        s.free_at = start + 1;
        break;
      }
      case 2: {  // spoilt on the line
        std::string spoilt = answer;
        const std::size_t at = 3 + choices_.below(static_cast<std::uint32_t>(spoilt.size() - 4));
        spoilt[at] = spoilt[at] == 'Z' ? 'Y' : 'Z';
        if (commmanager::test_check_code(spoilt, false) == 0) spoilt[at] = '\0';
        send(s, start, spoilt, "spoilt answer");
        break;
      }
      case 3: {  // babble after the answer
        send(s, start, answer, "answer");
        std::string babble = choices_.one_in(2) ? "%" + station + "$" : std::string();
        babble.append(1500 + choices_.below(7000), 'A');
        story_.add("  ", station, " babbles ", babble.size(), " bytes at ", s.free_at);
        line_->send_at(s.free_at, babble);
        s.free_at += 1;
        break;
      }
      default:
        send(s, start, answer, "answer");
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
  };
  void send(Station& s, std::uint32_t at, const std::string& bytes, const char* what) {
    story_.add("  ", what, " at ", at, ": ", shown(bytes));
    line_->send_at(at, bytes);
    s.free_at = at + 1;
    line_free_at_ = std::max(line_free_at_, s.free_at);
  }

  Choices& choices_;
  std::uint32_t& now_;
  Story& story_;
  TimedLine* line_ = nullptr;
  std::map<std::string, Station> station_;
  std::uint32_t line_free_at_ = 0;
  bool clean_ = false;
};

struct Request {
  std::string text;  // as the caller writes it
  bool expects_reply = true;
  bool one_try = false;
  // Sent this many times, each time another frame without a reply of
  // another shape, before the request (a caller that never reads).
  int burst = 0;
};

Request request_of(Choices& choices) {
  Request request;
  const std::string station = kStations[choices.one_in(3) ? 1 : 0];
  char text[40];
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
      const int words = 1 + static_cast<int>(choices.below(40));
      const int first = static_cast<int>(choices.below(9000));
      std::snprintf(text, sizeof text, "%c%s#RDD%05d%05d", words > 27 ? '<' : '%',
                    station.c_str(), first, first + words - 1);
      break;
    }
  }
  request.text = text;
  request.expects_reply = !choices.one_in(6);
  request.one_try = request.expects_reply && choices.one_in(8);
  if (choices.one_in(25)) request.burst = 1 + static_cast<int>(choices.below(1500));
  return request;
}

}  // namespace

LinePropertyCase check_line_properties(Choices& choices) {
  LinePropertyCase result;
  Story story;
  std::uint32_t now = 0;
  Stations stations(choices, now, story);
  TimedLine line(now, [&stations](const std::string& frame) { stations.heard(frame); });
  stations.attach(line);
  commmanager::CommLog log(0);
  const commmanager::LineTime time{[&now] { return now; },
                                   [&now](std::uint32_t ms) { now += ms; }};
  commmanager::LineLedger ledger;
  commmanager::ResendPolicy resends;
  resends.count = choices.one_in(2) ? 0 : 3;
  resends.wait_ms = kResendWaitMs;
  story.add("re-sends: ", resends.count);

  const int dirty = static_cast<int>(choices.below(kDirtyRequestsMost + 1));
  std::map<std::string, int> clean_requests;  // per station, since the stations answer well
  for (int n = 0; n < dirty + kCleanRequests; ++n) {
    const bool clean = n >= dirty;
    if (n == dirty) {
      stations.answer_well();
      story.add("-- from now on every frame is answered whole and in time");
    }
    const Request request = request_of(choices);
    const std::string station = request.text.substr(1, 2);
    if (request.burst > 0) {
      story.add("a burst of ", request.burst, " frames without a reply at ", now);
      story.quiet(true);
      for (int i = 0; i < request.burst; ++i) {
        Request frame = request_of(choices);
        commmanager::LineExchange exchange(line, log, 1, time, resends, &ledger);
        std::optional<std::string> taken;
        const commmanager::TextFrameTries tries{frame.text, false, false, 0};
        commmanager::exchange_text_frame(exchange, ledger, time, tries, {}, taken);
      }
      story.quiet(false);
    }
    story.add("request ", n, " at ", now, ": ", request.text,
              request.expects_reply ? "" : " (no reply)", request.one_try ? " (one try)" : "");

    commmanager::ReadOptions options;
    options.mode = commmanager::ReadMode::text;
    options.check_code = true;
    options.compare = !request.one_try;
    options.timeout_ms = kTimeoutMs;
    const commmanager::TextFrameTries tries{
        request.text, request.expects_reply, request.one_try,
        kTimeoutMs + static_cast<std::uint32_t>(resends.count) * kResendWaitMs};
    std::optional<std::string> taken;
    const std::uint32_t started = now;
    int code = 0;
    {
      commmanager::LineExchange exchange(line, log, 1, time, resends, &ledger);
      code = commmanager::exchange_text_frame(exchange, ledger, time, tries, options, taken);
    }
    ++result.requests;
    story.add("  -> ", code, code == 0 && taken ? " " + shown(*taken) : std::string());

    const auto fail = [&](const std::string& what) {
      result.failure = what + "\n" + story.text();
      return result;
    };
    if (now - started > kRequestMsMost) return fail("a request took too long on the line");
    if (ledger.owed.held_bytes() > kHeldMost || ledger.coming.size() > commmanager::kReplyLimit) {
      return fail("the ledger grew past its bound: " + std::to_string(ledger.owed.held_bytes()) +
                  " bytes, " + std::to_string(ledger.coming.size()) + " coming");
    }
    if (!request.expects_reply) continue;
    const Answers own = answers_to(framed_text(request.text, WriteMode::frame));
    const bool right = code == 0 && taken && (*taken == own.success || *taken == own.refusal);
    if (code == 0) {
      if (!right) return fail("a request ended with 0 and another frame's answer");
      ++result.answered;
    }
    if (clean && clean_requests[station]++ >= kRightWithin && !(right && *taken == own.success)) {
      return fail("a station that answers well was not right from its fourth request on");
    }
  }
  return result;
}

}  // namespace commmanager_test
