#include "scanner.h"

#include <cstdlib>
#include <string>

#include "token_classes.h"

namespace formula {

namespace {

using namespace settingsfiles::token;

// A device name is at most 7 characters (8 bytes with its NUL).
constexpr std::size_t kDeviceNameMax = 7;
constexpr std::size_t kDeviceNumberMax = 6;
constexpr int kUnitMin = 1;
constexpr int kUnitMax = 254;
constexpr int kLinkWordLimit = 4095;
constexpr int kLinkWordKind = 17;
constexpr int kStoredNumberMax = 32767;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }

FormulaToken token_of(int code) {
  FormulaToken t{};
  t.code = static_cast<std::int16_t>(code);
  return t;
}

// Decimal digits only; -1 for anything else, as the device numbers are read.
int decimal_or_minus_one(std::string_view text) {
  if (text.empty()) return -1;
  int value = 0;
  for (char c : text) {
    if (!is_digit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

class Scanner {
 public:
  Scanner(std::string_view text, const DeviceNames& names) : text_(text), names_(names) {}

  Scanned run() {
    while (at_ < text_.size() && result_.error == error::kNone) step();
    return std::move(result_);
  }

 private:
  char peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  int previous() const { return result_.tokens.empty() ? 0 : result_.tokens.back().code; }

  void fail(int code) { result_.error = code; }

  void push(FormulaToken t, std::size_t length) {
    if (result_.tokens.empty() && (is_infix(t.code) || is_comparison(t.code) || t.code == kClose)) {
      fail(first_token_error(t.code));
      return;
    }
    result_.tokens.push_back(t);
    at_ += length;
  }

  // The characters from `from` up to the next decimal digit, and whether a
  // digit follows them.
  struct Run {
    std::string_view text;
    bool digit_follows;
  };
  Run run_from(std::size_t from) const {
    std::size_t end = from;
    while (end < text_.size() && !is_digit(text_[end])) ++end;
    return {text_.substr(std::min(from, text_.size()), end - std::min(from, text_.size())),
            end < text_.size()};
  }
  bool is_name(std::string_view run) const {
    return !run.empty() && run.size() <= kDeviceNameMax && names_.is_formula_device(run);
  }

  void step() {
    const char c = text_[at_];
    switch (c) {
      case ' ': ++at_; return;
      case '+': push(token_of(kAdd), 1); return;
      case '*': push(token_of(kMultiply), 1); return;
      case '/': push(token_of(kDivide), 1); return;
      case '^': push(token_of(kPower), 1); return;
      case '%': push(token_of(kModulo), 1); return;
      case ')': push(token_of(kClose), 1); return;
      case '(': push(token_of(kOpen), 1); return;
      case '-': {
        const int p = previous();
        const bool sign = p == kOpen || p == kOr || p == kAnd || is_comparison(p);
        push(token_of(sign ? kSign : kSubtract), 1);
        return;
      }
      case '|': return doubled('|', kOr, 2);
      case '&': return doubled('&', kAnd, 3);
      case '!': return doubled('=', kNotEqual, 4);
      case '=': return doubled('=', kEqual, 5);
      case '<': return relation(kLess, kLessEqual);
      case '>': return relation(kGreater, kGreaterEqual);
      case '#':
        if (peek(1) >= '1' && peek(1) <= '4') {
          push(token_of(kParameter1 + (peek(1) - '1')), 2);
        } else {
          fail(error::kCharacter);
        }
        return;
      case 'X': return value_or_device();
      case 'W': return word_device();
      case '?': return device(kCallerUnitText, at_ + 1, kDevice);
      case 'D': return letter(peek(1) == 'D' && !is_digit(peek(2)), kDay, 2, 104);
      case 'M': return letter(peek(1) == 'M', kMonth, 2, 103);
      case 'Y': return letter(peek(1) == 'Y', kYear, 2, 107);
      case 'h': return letter(peek(1) == 'h', kHour, 2, 105);
      case 'm': return letter(peek(1) == 'm' && !is_digit(peek(2)), kMinute, 2, 106);
      case 's': return letter(peek(1) == 's' && !is_digit(peek(2)), kSecond, 2, error::kCharacter);
      case 'S': return letter(text_.substr(at_, 3) == "SQR", kSqr, 3, 8);
      case 'I': return letter(text_.substr(at_, 3) == "INT", kInt, 3, 9);
      case 'l':
        if (text_.substr(at_, 3) == "log") return letter(true, kLog, 3, 6);
        return letter(peek(1) == 'n', kLn, 2, 6);
      default:
        if (is_digit(c)) return unit_or_number();
        // Lead bytes of two-byte characters, ",", and everything else.
        fail(error::kCharacter);
        return;
    }
  }

  void doubled(char second, int code, int error_code) {
    if (peek(1) == second) {
      push(token_of(code), 2);
    } else {
      fail(error_code);
    }
  }

  void relation(int alone, int with_equals) {
    if (peek(1) == '=') {
      push(token_of(with_equals), 2);
    } else {
      push(token_of(alone), 1);
    }
  }

  // X is the value, unless a device name follows it: a device written
  // without its unit.
  void value_or_device() {
    const Run run = run_from(at_ + 1);
    if (is_name(run.text)) {
      fail(run.digit_follows ? error::kMisplaced : error::kDeviceName);
      return;
    }
    push(token_of(kValue), 1);
  }

  // A letter that starts a keyword; otherwise, when the character two
  // places on is a hexadecimal digit, a device without a unit.
  void letter(bool keyword, int code, std::size_t length, int error_code) {
    if (keyword) {
      push(token_of(code), length);
      return;
    }
    if (is_hex_digit(peek(2))) {
      const Run run = run_from(at_ + 1);
      fail(is_name(run.text) && run.digit_follows ? error::kMisplaced : error::kDeviceName);
      return;
    }
    fail(error_code);
  }

  // One or two digits before a device name are its unit; anything else
  // starting with a digit is a number.
  void unit_or_number() {
    const std::size_t digits = is_digit(peek(1)) ? 2 : 1;
    const Run run = run_from(at_ + digits);
    if (is_name(run.text)) {
      const int unit = decimal_or_minus_one(text_.substr(at_, digits));
      if (unit < kUnitMin || unit > kUnitMax) {
        fail(error::kCharacter);
        return;
      }
      at_ += digits;
      device(unit, at_, kDevice);
      return;
    }
    number();
  }

  void number() {
    std::size_t end = at_;
    bool point = false;
    while (end < text_.size() && (is_digit(text_[end]) || text_[end] == '.')) {
      if (text_[end] == '.') {
        if (point) {
          fail(error::kSecondPoint);
          return;
        }
        point = true;
      }
      ++end;
    }
    const std::string digits(text_.substr(at_, end - at_));
    double value = std::strtod(digits.c_str(), nullptr);
    FormulaToken t = token_of(kNumber);
    if (previous() == kSign) {
      result_.tokens.pop_back();
      value = -value;
    }
    settingsfiles::set_token_number(t, value);
    push(t, end - at_);
  }

  // "W", a unit ("?" or one or two digits, the first 1-9), a name and a
  // number within the device's range.
  void word_device() {
    std::size_t from = at_ + 1;
    int unit = 0;
    if (peek(1) == '?') {
      unit = kCallerUnitText;
      from += 1;
    } else if (peek(1) >= '1' && peek(1) <= '9') {
      const std::size_t digits = is_digit(peek(2)) ? 2 : 1;
      unit = decimal_or_minus_one(text_.substr(at_ + 1, digits));
      from += digits;
    } else {
      fail(error::kDeviceName);
      return;
    }
    device(unit, from, kWordDevice);
  }

  // The name from `from` up to the next decimal digit and the number of up
  // to six hexadecimal digits after it.
  void device(int unit, std::size_t from, int code) {
    const bool word_form = code == kWordDevice;
    const Run run = run_from(from);
    if (run.text.size() > kDeviceNameMax) {
      // Longer than any name can be: refused before it is looked at.
      fail(error::kDeviceName);
      return;
    }
    if (!is_name(run.text)) {
      fail(word_form ? error::kWordDevice : error::kDeviceName);
      return;
    }
    const std::size_t number_at = from + run.text.size();
    std::size_t end = number_at;
    while (end < text_.size() && end - number_at < kDeviceNumberMax && is_hex_digit(text_[end])) {
      ++end;
    }
    const std::string_view number_text = text_.substr(number_at, end - number_at);
    const int kind = names_.kind_of(run.text);
    const int number = decimal_or_minus_one(number_text);
    if (word_form) {
      const bool in_range = kind == kLinkWordKind
                                ? number >= 0 && number < kLinkWordLimit
                                : !number_text.empty() && names_.within_range(run.text, number_text);
      if (!in_range) {
        fail(error::kWordDevice);
        return;
      }
    } else if (number < 0 || number > kStoredNumberMax) {
      // No number, one with a hexadecimal letter (not a decimal address),
      // or one the program's 16-bit word cannot hold.
      fail(error::kDeviceName);
      return;
    }
    FormulaToken t = token_of(code);
    t.word[0] = static_cast<std::int16_t>(unit);
    t.word[1] = static_cast<std::int16_t>(kind);
    t.word[2] = static_cast<std::int16_t>(number);
    at_ = end;
    result_.tokens.push_back(t);
  }

  static constexpr int kCallerUnitText = settingsfiles::kCallerUnit;

  std::string_view text_;
  const DeviceNames& names_;
  std::size_t at_ = 0;
  Scanned result_;
};

}  // namespace

Scanned scan_expression(std::string_view text, const DeviceNames& names) {
  return Scanner(text, names).run();
}

}  // namespace formula
