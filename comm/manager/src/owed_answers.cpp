#include "owed_answers.h"

#include <cctype>
#include <cstdio>

#include "frame_check.h"

namespace commmanager {
namespace {

constexpr std::size_t kStationAt = 1;
constexpr std::size_t kStationSize = 2;
constexpr std::size_t kMarkAt = 3;  // "#" in a command frame, "$" or "!" in a reply
constexpr std::size_t kEchoSize = 2;
constexpr std::size_t kCheckCodeSize = 2;
constexpr std::string_view kStationOnLine = "EE";
constexpr std::string_view kLinkUnit = "AA";

// A word read: "RD", the area's letters, the first and the last word in
// five digits each.
constexpr std::string_view kWordRead = "RD";
constexpr std::size_t kWordReadDigits = 5;
constexpr int kWordChars = 4;
constexpr std::string_view kStatusRead = "RT";
constexpr std::string_view kUnitAddressRead = "LA";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The frame without its CR and check code (or its "&" mark, which follows
// the check code), as far as it has them.
std::string_view frame_body(std::string_view frame, bool& continued) {
  continued = false;
  if (!frame.empty() && frame.back() == kFrameEnd) {
    frame.remove_suffix(1);
    if (!frame.empty() && frame.back() == kContinueMark) {
      continued = true;
      frame.remove_suffix(1);
    }
    frame.remove_suffix(std::min(frame.size(), kCheckCodeSize));
  } else if (!frame.empty() && frame.back() == kContinueMark) {
    continued = true;
  }
  return frame;
}

// Words asked for by the command text after "RD" (area letters, first,
// last); -1 when it is not of that form.
int word_read_count(std::string_view fields) {
  std::size_t at = 0;
  while (at < fields.size() && is_upper(fields[at])) ++at;
  if (at == 0 || fields.size() - at != 2 * kWordReadDigits) return -1;
  int first = 0;
  int last = 0;
  for (std::size_t i = 0; i < kWordReadDigits; ++i) {
    const char a = fields[at + i];
    const char b = fields[at + kWordReadDigits + i];
    if (!is_digit(a) || !is_digit(b)) return -1;
    first = first * 10 + (a - '0');
    last = last * 10 + (b - '0');
  }
  return last >= first ? last - first + 1 : -1;
}

SettleFrame status_read(std::string_view station) {
  return {"%" + std::string(station) + "#" + std::string(kStatusRead),
          {std::string(kStatusRead), -1}};
}

SettleFrame word_read(std::string_view station, int words) {
  char fields[24];
  std::snprintf(fields, sizeof fields, "#RDD%05d%05d", 0, words - 1);
  return {"%" + std::string(station) + fields, {std::string(kWordRead), words * kWordChars}};
}

bool free_of(const SettleFrame& frame, const std::set<AnswerShape>& owed) {
  for (const AnswerShape& shape : owed) {
    if (shapes_meet(shape, frame.shape)) return false;
  }
  return true;
}

}  // namespace

std::string_view answering_station(std::string_view frame) {
  if (frame.size() < kStationAt + kStationSize) return {};
  if (frame[0] != '%' && frame[0] != '<') return {};
  const std::string_view station = frame.substr(kStationAt, kStationSize);
  if (station == kStationOnLine || station == kLinkUnit) return station;
  return is_digit(station[0]) && is_digit(station[1]) ? station : std::string_view{};
}

AnswerShape answer_shape(std::string_view frame) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  // A continued command is acknowledged without an echo; its answer comes
  // with its last frame.
  if (continued || body.size() < kMarkAt + 1 + kEchoSize || body[kMarkAt] != '#') return {};
  const std::string_view command = body.substr(kMarkAt + 1);
  AnswerShape shape{std::string(command.substr(0, kEchoSize)), -1};
  if (shape.echo == kWordRead) {
    const int words = word_read_count(command.substr(kEchoSize));
    if (words > 0) shape.data_chars = words * kWordChars;
  }
  return shape;
}

bool shapes_meet(const AnswerShape& owed, const AnswerShape& other) {
  if (owed.echo.empty() || owed.echo != other.echo) return false;
  return owed.data_chars < 0 || other.data_chars < 0 || owed.data_chars == other.data_chars;
}

std::optional<SettleFrame> settle_frame(std::string_view station,
                                        const std::set<AnswerShape>& owed) {
  if (answering_station("%" + std::string(station)).empty()) return std::nullopt;
  if (station == kLinkUnit) {
    SettleFrame address{"%" + std::string(station) + "#" + std::string(kUnitAddressRead),
                        {std::string(kUnitAddressRead), -1}};
    if (free_of(address, owed)) return address;
    return std::nullopt;
  }
  if (SettleFrame status = status_read(station); free_of(status, owed)) return status;
  for (int words = 1; words <= kSettleReadsMost; ++words) {
    if (SettleFrame read = word_read(station, words); free_of(read, owed)) return read;
  }
  return std::nullopt;
}

bool answers_settle(std::string_view reply, std::string_view station, const SettleFrame& frame) {
  // Start character, station, "$", echo, data, check code, CR.
  const std::size_t head = kMarkAt + 1 + frame.shape.echo.size();
  const std::size_t tail = kCheckCodeSize + 1;
  if (reply.size() < head + tail || reply.back() != kFrameEnd) return false;
  if (answering_station(reply) != station || reply[kMarkAt] != '$') return false;
  if (reply.substr(kMarkAt + 1, frame.shape.echo.size()) != frame.shape.echo) return false;
  if (reply[reply.size() - 2] == kContinueMark) return false;  // further parts follow
  const std::size_t data = reply.size() - head - tail;
  return frame.shape.data_chars < 0 || data == static_cast<std::size_t>(frame.shape.data_chars);
}

void OwedAnswers::written(std::string_view frame) {
  const std::string_view station = answering_station(frame);
  if (station.empty()) return;
  Debt& debt = stations_[std::string(station)];
  ++debt.written;
  const AnswerShape shape = answer_shape(frame);
  if (!shape.echo.empty()) debt.shapes.insert(shape);
}

void OwedAnswers::heard(std::string_view reply) {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end()) return;
  Debt& debt = it->second;
  ++debt.heard;
  // Every frame written has had its answer: nothing more is on its way.
  if (debt.heard >= debt.written) stations_.erase(it);
}

bool OwedAnswers::owes(std::string_view station) const {
  return stations_.find(station) != stations_.end();
}

const std::set<AnswerShape>& OwedAnswers::owed_shapes(std::string_view station) const {
  static const std::set<AnswerShape> kNone;
  const auto it = stations_.find(station);
  return it == stations_.end() ? kNone : it->second.shapes;
}

void OwedAnswers::settled(std::string_view station) {
  if (const auto it = stations_.find(station); it != stations_.end()) stations_.erase(it);
}

}  // namespace commmanager
