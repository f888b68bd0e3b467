/*
 * Collects a PHS answer byte by byte. take applies the request's rules in a fixed order: framed,
 * then percent, then ACK/NAK, ENQ, DLE EOT, and last the expected-length or line rule. Every kept
 * byte passes through store, which enforces the room. feed stops at the first byte that completes
 * or overflows the answer. test_phs_check_code is separate and checks a finished answer's trailing
 * check digits.
 */
#include "requests/phs_answer.h"

#include <cstdio>

#include "frame_check.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kEnq = 0x05;
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
constexpr char kLf = '\n';
constexpr char kMark = static_cast<char>(0xFF);
constexpr char kStart = 0x02;
constexpr std::size_t kFrameHead = 3;   // 0xFF 0xFF 0x02
constexpr std::size_t kFrameCode = 4;   // the check code's digits
constexpr std::size_t kFrameTail = 2;   // 0xFF 0xFF

}  // namespace

PhsAnswer::PhsAnswer(const PhsAnswerRules& rules, std::size_t room) : rules_(rules), room_(room) {}

void PhsAnswer::clear() { answer_.clear(); }

PhsAnswer::State PhsAnswer::feed(std::string_view chunk, std::string& noise, std::size_t& used) {
  for (std::size_t at = 0; at < chunk.size(); ++at) {
    const State state = take(chunk[at], noise);
    if (state != State::collecting) {
      used = at + 1;
      return state;
    }
  }
  used = chunk.size();
  return State::collecting;
}

PhsAnswer::State PhsAnswer::store(char c) {
  if (answer_.size() >= room_) return State::too_long;
  answer_ += c;
  return State::collecting;
}

PhsAnswer::State PhsAnswer::take_framed(char c, std::string& noise) {
  // Example: with 10 expected bytes, body is 3 + 10 + 4 = 17, and the frame is done at 19 bytes,
  // once its two closing 0xFF have arrived.
  const std::size_t body = kFrameHead + rules_.expected + kFrameCode;
  const std::size_t n = answer_.size();
  bool in_order = true;
  if (n == 0) {
    if (c != kMark) {
      noise += c;
      return State::collecting;
    }
  } else if (n == 1) {
    in_order = c == kMark;
  } else if (n == 2) {
    in_order = c == kStart;
  } else if (n >= body) {
    // Past the body only 0xFF is accepted, so any other byte there ends the answer as too_long
    // instead of noise.
    if (c != kMark) return State::too_long;
  }
  if (!in_order) {
    // A broken frame is noise; this byte may open the next one.
    noise += answer_;
    answer_.clear();
    // The stored bytes become noise and answer_ is now empty, so the retry recurses only once: a
    // 0xFF opens a new frame and anything else is noise.
    return take_framed(c, noise);
  }
  if (const State stored = store(c); stored != State::collecting) return stored;
  return answer_.size() == body + kFrameTail ? State::done : State::collecting;
}

PhsAnswer::State PhsAnswer::take(char c, std::string& noise) {
  if (rules_.framed) return take_framed(c, noise);
  if (rules_.percent) {
    // Any byte other than '%' throws away the run so far. With 3 expected, "%%x%%%" is done only
    // on its last '%'.
    if (c != '%') {
      noise += answer_;
      noise += c;
      answer_.clear();
      return State::collecting;
    }
    if (const State stored = store(c); stored != State::collecting) return stored;
    return answer_.size() >= rules_.expected ? State::done : State::collecting;
  }
  if (rules_.ack_nak) {
    // An ACK as the very first byte is a whole one-byte answer.
    if (answer_.empty() && c == kAck) return store(c) == State::collecting ? State::done : State::too_long;
    // After a leading NAK, the next byte completes the answer whatever its value; the NAK itself
    // was stored by the rules further down.
    if (answer_.size() == 1 && answer_[0] == kNak) {
      return store(c) == State::collecting ? State::done : State::too_long;
    }
  }
  if (rules_.enq && answer_.empty() && c == kEnq) {
    return store(c) == State::collecting ? State::done : State::too_long;
  }
  // This runs before the expected-length rule, so DLE EOT also cuts a fixed-length answer short.
  // The bytes before the DLE go to noise, and the answer is exactly DLE EOT.
  if (rules_.dle_eot && c == kEot && !answer_.empty() && answer_.back() == kDle) {
    noise += answer_.substr(0, answer_.size() - 1);
    answer_ = std::string{kDle, kEot};
    return State::done;
  }
  if (rules_.expected > 0) {
    if (const State stored = store(c); stored != State::collecting) return stored;
    return answer_.size() >= rules_.expected ? State::done : State::collecting;
  }
  // In line mode an LF is dropped wherever it comes, and a CR is dropped only as the first byte.
  if (c == kLf) {
    noise += c;
    return State::collecting;
  }
  if (c == kFrameEnd && answer_.empty()) {
    noise += c;
    return State::collecting;
  }
  if (const State stored = store(c); stored != State::collecting) return stored;
  return c == kFrameEnd ? State::done : State::collecting;
}

int test_phs_check_code(std::string_view answer) {
  constexpr std::size_t kCodeAndEnd = 3;
  if (answer.size() < kCodeAndEnd || answer.back() != kFrameEnd) return plclink::kErrCheckCode;
  // The two digits sit just before the final CR, and the code is computed over everything before
  // them. An answer shorter than three bytes, or not ending in CR, fails.
  const std::string_view digits = answer.substr(answer.size() - kCodeAndEnd, 2);
  if (digits == kUncheckedCode) return plclink::kOk;
  char expected[3];
  std::snprintf(expected, sizeof expected, "%02X",
                check_code(answer.substr(0, answer.size() - kCodeAndEnd)));
  return digits == std::string_view(expected, 2) ? plclink::kOk : plclink::kErrCheckCode;
}

}  // namespace commmanager
