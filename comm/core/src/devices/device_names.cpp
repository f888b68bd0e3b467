/*
 * Converts between device names such as "X1F", "DT100" or "IX" and a pair of device kind and
 * number, checked against one model's PlcInfoEntry, and also formats the fixed-width names that
 * frames carry. The parse functions split a name into its area prefix and its digits. They turn
 * the digits into a number (decimal, or word times 16 plus a hexadecimal bit for contacts) and
 * pick the kind, switching to a special kind when the number falls in the model's special range.
 * The format functions work the other way, writing into a DeviceText through print and append,
 * which report failure when the text would not fit. find_plc_entry supplies the entry the others
 * check against, and port_name maps manager indices to port labels.
 */
#include "devices/device_names.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr int kNoArea = -1;
constexpr int kContactsPerWord = 16;
constexpr std::size_t kMaxWordDigits = 3;
// A contact number has up to three word digits plus one bit digit, for example "901F".
constexpr std::size_t kMaxContactChars = kMaxWordDigits + 1;
constexpr int kNoBank = -1;

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Upper case only: 'a' to 'f' give -1, so "X1f" is not a contact name.
int upper_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int bound(const PlcInfoEntry& entry, DeviceBound which) { return entry.device_max[which]; }

// low <= number <= high, where a bound of -1 means the model lacks the area.
bool within(int number, int low, int high) {
  // Both bounds must exist. With low 0 and a missing high (-1), no number passes, which is how an
  // area the model lacks is refused.
  return low != kNoArea && high != kNoArea && number >= low && number <= high;
}
bool up_to(int number, int high) { return within(number, 0, high); }

// True only when snprintf wrote the whole text. A negative length means an error, and a length at
// or above the buffer size means the text was cut.
bool print(DeviceText& out, const char* format, auto... values) {
  const int length = std::snprintf(out.text, sizeof out.text, format, values...);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof out.text;
}

// Writes behind the current NUL and checks the fit against the room that is left, not the whole
// buffer.
bool append(DeviceText& out, const char* format, auto... values) {
  const std::size_t used = std::strlen(out.text);
  const int length =
      std::snprintf(out.text + used, sizeof out.text - used, format, values...);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof out.text - used;
}

// A two-letter word prefix, its kind, and the device_max index of its highest number.
struct WordPrefix {
  const char* prefix;
  int kind;
  DeviceBound high;
};

// Word devices whose numbers run from 0 to the area's bound.
constexpr WordPrefix kPlainWordDevices[] = {
    {"SV", kDeviceSV, kBoundSV}, {"EV", kDeviceEV, kBoundEV}, {"FL", kDeviceFL, kBoundFL},
    {"LD", kDeviceLD, kBoundLD}, {"WL", kDeviceWL, kBoundWL}, {"WX", kDeviceWX, kBoundWX},
    {"WY", kDeviceWY, kBoundWY},
};

}  // namespace

const char* area_letter(int kind) {
  switch (kind) {
    case kDeviceL: case kDeviceLD: case kDeviceWL: return "L";
    case kDeviceR: case kDeviceSpecialR: case kDeviceWR: case kDeviceSpecialWR: return "R";
    case kDeviceY: case kDeviceWY: return "Y";
    case kDeviceX: case kDeviceWX: return "X";
    case kDeviceSV: return "S";
    case kDeviceEV: return "K";
    case kDeviceSpecialDT: case kDeviceDT: return "D";
    case kDeviceFL: return "F";
    case kDeviceT: return "T";
    case kDeviceC: return "C";
    case kDeviceIX: return "I";
    case kDeviceP: return "P";
    case kDeviceE: return "E";
    default: return nullptr;
  }
}

// An exact code match is returned at once, even if a code-0 entry came earlier. Otherwise the
// first code-0 entry seen is the fallback.
const PlcInfoEntry* find_plc_entry(std::span<const PlcInfoEntry> table, std::uint8_t model) {
  const PlcInfoEntry* fallback = nullptr;
  for (const PlcInfoEntry& entry : table) {
    if (entry.code == model) return &entry;
    if (entry.code == 0 && fallback == nullptr) fallback = &entry;
  }
  return fallback;
}

int parse_decimal_number(std::string_view text) {
  if (text.empty()) return -1;
  long long value = 0;
  for (char c : text) {
    if (!is_decimal_digit(c)) return -1;
    // long long holds each step before the check. The largest value reached is 2147483647 * 10 +
    // 9, so "2147483648" is caught without wrapping.
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return -1;
  }
  return static_cast<int>(value);
}

int parse_contact_number(std::string_view text) {
  // With at most four characters the word is at most 999, so the result is at most 999 * 16 + 15 =
  // 15999.
  if (text.empty() || text.size() > kMaxContactChars) return -1;
  const int bit = upper_hex_digit(text.back());
  if (bit < 0) return -1;
  int word = 0;
  // Everything before the last character is the decimal word, so "12F" gives 12 * 16 + 15 = 207
  // and a lone "F" gives 15.
  for (char c : text.substr(0, text.size() - 1)) {
    if (!is_decimal_digit(c)) return -1;
    word = word * 10 + (c - '0');
  }
  return word * kContactsPerWord + bit;
}

int parse_bit_device(const PlcInfoEntry& entry, std::string_view name, std::int16_t& kind,
                     std::int16_t& number) {
  if (name.empty()) return -1;
  // The first letter names the area; all the remaining characters form the number.
  const std::string_view digits = name.substr(1);
  auto contact = [&](int device, DeviceBound high) {
    kind = static_cast<std::int16_t>(device);
    const int n = parse_contact_number(digits);
    // Written even when parsing fails, so number may be -1 on a -1 return; up_to refuses any
    // negative n.
    number = static_cast<std::int16_t>(n);
    return up_to(n, bound(entry, high)) ? 0 : -1;
  };
  auto decimal = [&](int device, DeviceBound high) {
    kind = static_cast<std::int16_t>(device);
    const int n = parse_decimal_number(digits);
    number = static_cast<std::int16_t>(n);
    return up_to(n, bound(entry, high)) ? 0 : -1;
  };
  switch (name.front()) {
    case 'X': return contact(kDeviceX, kBoundX);
    case 'Y': return contact(kDeviceY, kBoundY);
    case 'L': return contact(kDeviceL, kBoundL);
    case 'P': return contact(kDeviceP, kBoundP);
    case 'T': return decimal(kDeviceT, kBoundT);
    case 'C': return decimal(kDeviceC, kBoundC);
    case 'E': return decimal(kDeviceE, kBoundE);
    // R is tried first as a plain relay up to kBoundR, then as a special relay within kBoundSRS to
    // kBoundSR. "R9010" gives 901 * 16 + 0 = 14416 and takes the kind of whichever range holds it.
    // kind is left unwritten when neither range does.
    case 'R': {
      const int n = parse_contact_number(digits);
      number = static_cast<std::int16_t>(n);
      if (up_to(n, bound(entry, kBoundR))) {
        kind = kDeviceR;
        return 0;
      }
      if (within(n, bound(entry, kBoundSRS), bound(entry, kBoundSR))) {
        kind = kDeviceSpecialR;
        return 0;
      }
      return -1;
    }
    default: return -1;
  }
}

int parse_word_device(const PlcInfoEntry& entry, char* name, std::int16_t& kind,
                      std::int32_t& number) {
  const std::string_view text(name);
  // Every word name has a two-character prefix; "IX" and "IY" have no digits at all.
  if (text.size() < 2) return -1;
  const std::string_view prefix = text.substr(0, 2);
  const std::string_view digits = text.substr(2);

  if (prefix == "DT") {
    if (bound(entry, kBoundDT) == kNoArea) return -1;
    const int n = parse_decimal_number(digits);
    number = n;
    if (n < 0) return -1;
    const int special_first = bound(entry, kBoundSDS);
    // Numbers from kBoundSDS up become special DT. For both kinds the accepted range is 0 to
    // kBoundSD, while kBoundDT only has to exist.
    kind = special_first != kNoArea && n >= special_first ? kDeviceSpecialDT : kDeviceDT;
    return up_to(n, bound(entry, kBoundSD)) ? 0 : -1;
  }
  for (const WordPrefix& device : kPlainWordDevices) {
    if (prefix != device.prefix) continue;
    kind = static_cast<std::int16_t>(device.kind);
    const int n = parse_decimal_number(digits);
    number = n;
    return up_to(n, bound(entry, device.high)) ? 0 : -1;
  }
  if (prefix == "WR") {
    const int n = parse_decimal_number(digits);
    number = n;
    if (up_to(n, bound(entry, kBoundWR))) {
      kind = kDeviceWR;
      return 0;
    }
    // The special WR range comes from entry.wsrs and entry.wsr, not from device_max.
    if (within(n, entry.wsrs, entry.wsr)) {
      kind = kDeviceSpecialWR;
      return 0;
    }
    return -1;
  }
  // Must be checked before the 'I' branch, or "IC" would be read as index register 0xC.
  if (prefix == "IC") {
    kind = kDeviceIC;
    const int n = parse_decimal_number(digits);
    number = n;
    return n != -1 && n <= kIndexConstantMax ? 0 : -1;
  }
  if (text.front() == 'I') {
    if (bound(entry, kBoundIX) == kNoArea) return -1;
    // The second character names the register. 'X' and 'Y' give numbers 0 and 1 and are accepted
    // whenever the model has index registers; a hex digit 0 to D is checked against kBoundIX.
    const char which = text[1];
    if (which == 'X' || which == 'Y') {
      kind = kDeviceIX;
      number = which == 'X' ? 0 : 1;
      return 0;
    }
    const int digit = upper_hex_digit(which);
    if (digit < 0 || digit > 0xD) return -1;
    kind = kDeviceIX;
    number = digit;
    // Cuts the caller's buffer after the digit, so "IA5" is left as "IA".
    name[2] = '\0';
    return digit <= bound(entry, kBoundIX) ? 0 : -1;
  }
  return -1;
}

int format_bit_device(const PlcInfoEntry& entry, int kind, int number, DeviceText& out) {
  out = {};
  int low = 0;
  int high = kNoArea;
  bool decimal = false;
  switch (kind) {
    case kDeviceL: high = bound(entry, kBoundL); break;
    case kDeviceR: high = bound(entry, kBoundR); break;
    case kDeviceY: high = bound(entry, kBoundY); break;
    case kDeviceX: high = bound(entry, kBoundX); break;
    case kDeviceP: high = bound(entry, kBoundP); break;
    case kDeviceSpecialR:
      low = bound(entry, kBoundSRS);
      high = bound(entry, kBoundSR);
      break;
    case kDeviceT: high = bound(entry, kBoundT); decimal = true; break;
    case kDeviceC: high = bound(entry, kBoundC); decimal = true; break;
    case kDeviceE: high = bound(entry, kBoundE); decimal = true; break;
    default: return -1;
  }
  // The letter is written before the range check, which is why out can hold a partial name on
  // failure.
  print(out, "%s", area_letter(kind));
  if (!within(number, low, high)) return -1;
  if (decimal) return append(out, "%d", number) ? 0 : -1;
  // Contacts print the word in decimal, left out when it is 0, then the bit as one hex digit. So
  // 31 gives "X1F" and 5 gives "X5", the forms parse_contact_number reads back.
  const int word = number / kContactsPerWord;
  if (word != 0 && !append(out, "%d", word)) return -1;
  return append(out, "%X", static_cast<unsigned>(number % kContactsPerWord)) ? 0 : -1;
}

int format_word_device(const PlcInfoEntry& entry, int kind, int number, DeviceText& out) {
  out = {};
  if (kind == kDeviceIX) {
    const int high = bound(entry, kBoundIX);
    // A model whose highest index register is 1 names its two registers "IX" and "IY". Other
    // models use one hex digit, so 10 gives "IA".
    if (high == 1) {
      print(out, "I%s", number == 0 ? "X" : "Y");
    } else {
      print(out, "I%01X", static_cast<unsigned>(number));
    }
    return up_to(number, high) ? 0 : -1;
  }
  const char* prefix = nullptr;
  int low = 0;
  int high = kNoArea;
  switch (kind) {
    case kDeviceSV: prefix = "SV"; high = bound(entry, kBoundSV); break;
    case kDeviceEV: prefix = "EV"; high = bound(entry, kBoundEV); break;
    case kDeviceLD: prefix = "LD"; high = bound(entry, kBoundLD); break;
    case kDeviceDT: prefix = "DT"; high = bound(entry, kBoundDT); break;
    case kDeviceSpecialDT:
      prefix = "DT";
      low = bound(entry, kBoundSDS);
      high = bound(entry, kBoundSD);
      break;
    case kDeviceFL: prefix = "FL"; high = bound(entry, kBoundFL); break;
    case kDeviceIC: prefix = "IC"; high = kIndexConstantMax; break;
    case kDeviceWL: prefix = "WL"; high = bound(entry, kBoundWL); break;
    case kDeviceWR: prefix = "WR"; high = bound(entry, kBoundWR); break;
    // Uses entry.wsrs to entry.wsr as its range, the same range parse_word_device uses.
    case kDeviceSpecialWR:
      prefix = "WR";
      low = entry.wsrs;
      high = entry.wsr;
      break;
    case kDeviceWY: prefix = "WY"; high = bound(entry, kBoundWY); break;
    case kDeviceWX: prefix = "WX"; high = bound(entry, kBoundWX); break;
    default: return -1;
  }
  // The name is printed before the range check, so out holds the full name even when -1 is
  // returned.
  if (!print(out, "%s%d", prefix, number)) return -1;
  return within(number, low, high) ? 0 : -1;
}

bool device_frame_name(int kind, int number, int bank, bool long_form, DeviceText& out) {
  // Word and bit are computed for every kind but used only by the contact cases. These names are
  // not checked against any model's bounds.
  const int word = number / kContactsPerWord;
  const unsigned bit = static_cast<unsigned>(number % kContactsPerWord);
  switch (kind) {
    case kDeviceL: case kDeviceR: case kDeviceY: case kDeviceX: case kDeviceSpecialR:
    case kDeviceP:
      // A three-digit word and a hex bit, so 31 gives "X001F".
      return print(out, "%s%03d%X", area_letter(kind), word, bit);
    // The short form pads to five digits and the long form adds "00" in front, so SV 100 gives
    // "S00100" or "S0000100".
    case kDeviceSV: return print(out, long_form ? "S00%05d" : "S%05d", number);
    case kDeviceEV: return print(out, long_form ? "K00%05d" : "K%05d", number);
    case kDeviceLD: return print(out, long_form ? "L00%05d" : "L%05d", number);
    case kDeviceSpecialDT:
    case kDeviceDT: return print(out, long_form ? "D00%05d" : "D%05d", number);
    case kDeviceFL:
      // Only the long form carries a bank, as two digits: bank 3 with number 100 gives "F0300100".
      if (long_form && bank != kNoBank) return print(out, "F%02d%05d", bank, number);
      return print(out, "F%05d", number);
    case kDeviceT: return print(out, "T%04d", number);
    case kDeviceC: return print(out, "C%04d", number);
    case kDeviceE: return print(out, "E%04d", number);
    // The long form has a two-digit bank and five hex digits. The short form with no bank names 0
    // and 1 as "IX0000" and "IY0000". Any other case gives "I0", then the bank (00 when there is
    // none), then two hex digits, so number 10 with no bank gives "I0000A".
    case kDeviceIX:
      if (long_form) return print(out, "I%02d%05X", bank, static_cast<unsigned>(number));
      if (bank == kNoBank && number <= 1) return print(out, "I%s0000", number <= 0 ? "X" : "Y");
      return print(out, "I0%02d%02X", bank == kNoBank ? 0 : bank, static_cast<unsigned>(number));
    // W-area words use four digits in the short form, or "0" plus five digits in the long form: WL
    // 12 gives "WL0012" or "WL000012".
    case kDeviceWL: return print(out, long_form ? "WL0%05d" : "WL%04d", number);
    case kDeviceWR:
    case kDeviceSpecialWR: return print(out, long_form ? "WR0%05d" : "WR%04d", number);
    case kDeviceWY: return print(out, long_form ? "WY0%05d" : "WY%04d", number);
    case kDeviceWX: return print(out, long_form ? "WX0%05d" : "WX%04d", number);
    default: return false;
  }
}

const char* port_name(int manager) {
  static constexpr const char* kComNames[] = {
      "COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7", "COM8",
      "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15"};
  switch (manager) {
    case kManagerBoardHFirst: return "H(0)";
    case kManagerBoardHFirst + 1: return "H(1)";
    case kManagerBoardHLast: return "H(2)";
    case kManagerBoardP: return "P";
    case kManagerEtherFirst: return "Ethernet";
    default: break;
  }
  // Managers in the COM range map by offset into kComNames, so kManagerComFirst gives "COM1". An
  // index that matches no case gives "NOT CONNECT".
  if (manager >= kManagerComFirst && manager <= kManagerComLast) {
    return kComNames[manager - kManagerComFirst];
  }
  return "NOT CONNECT";
}

}  // namespace plclink
