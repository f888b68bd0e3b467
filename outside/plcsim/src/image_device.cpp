/*
 * Simulates the image device's framed protocol. A request is "<FB", four decimal sequence digits,
 * "#", ESC "CYA0", an ESC-stuffed message, four uppercase hex CRC characters and a CR. answer
 * checks the CRC, parses the frame, records each accepted request, and wraps the message from
 * serve in a "$" frame. A bad CRC or bad layout gets a "!" frame carrying "40" or "41". The
 * setters, requests() and answer all take mutex_, so a test can configure the device and inspect
 * requests while a front end is answering, and ImageFault lets it make answers silent, closed,
 * refused, misnumbered or corrupted.
 */
#include "plcsim/image_device.h"

#include <cstdio>

namespace plcsim {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = '\r';
constexpr std::uint16_t kMarker = 0x3031;
constexpr std::uint16_t kErrorBit = 0x8000;
constexpr std::size_t kHead = 13;  // "<FB" number(4) "#" ESC "CY" "A0"
constexpr std::size_t kCrcChars = 4;
constexpr std::string_view kRefusedCrc = "40";
constexpr std::string_view kRefusedFormat = "41";

// Data types.
constexpr std::uint16_t kTypeNone = 0;
constexpr std::uint16_t kTypeLong = 1;
constexpr std::uint16_t kTypeError = 6;
constexpr std::uint16_t kTypeSession = 256;
constexpr std::uint16_t kTypeTypeStatus = 257;
constexpr std::uint16_t kTypeImageStatus = 258;
constexpr std::uint16_t kTypeCapacities = 259;

// Commands and selectors.
constexpr std::uint16_t kCheck = 0;
constexpr std::uint16_t kOpen = 1;
constexpr std::uint16_t kClose = 2;
constexpr std::uint16_t kUpdateAll = 256;
constexpr std::uint16_t kMaxNumber = 257;
constexpr std::uint16_t kCapacities = 258;
constexpr std::uint16_t kFileStatus = 272;
constexpr std::uint16_t kUpdateOne = 512;
constexpr std::uint16_t kAvailability = 770;
constexpr std::uint16_t kTypes = 256;
constexpr std::uint16_t kImages = 480;
constexpr std::uint16_t kTypeFiles = 512;
constexpr std::uint16_t kImageDrive = 640;
constexpr std::uint16_t kUnknownCommand = 0x8001;

// CR, ESC, '%', '<' and '@' are the bytes that get an ESC in front of them in a stuffed message.
bool needs_escape(char byte) {
  return byte == 0x0D || byte == kEsc || byte == 0x25 || byte == 0x3C || byte == 0x40;
}

// The low byte is written first, so kMarker 0x3031 goes out as '1' then '0'.
void put_u16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// Reads 16-bit fields in order; false once the message is used up.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  bool next(std::uint16_t& value) {
    // at_ never passes the size, so the subtraction cannot wrap. A single leftover byte stays in
    // rest().
    if (bytes_.size() - at_ < 2) return false;
    value = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes_[at_]) |
                                       static_cast<std::uint8_t>(bytes_[at_ + 1]) << 8);
    at_ += 2;
    return true;
  }
  std::string_view rest() const { return bytes_.substr(at_); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The frame has its CRC and CR already removed. After the fixed head, the sequence digits are read
// as decimal ("0042" gives 42). The body is then unstuffed and read as eight 16-bit fields: count
// must be 1, all three markers must be 0x3031, and the remaining byte count must equal length
// exactly.
std::optional<ImageRequestSeen> parse_request(std::string_view frame) {
  if (frame.size() < kHead || frame.substr(0, 3) != "<FB" || frame[7] != '#' ||
      frame[8] != kEsc || frame.substr(9, 4) != "CYA0") {
    return std::nullopt;
  }
  ImageRequestSeen seen;
  for (char c : frame.substr(3, 4)) {
    if (c < '0' || c > '9') return std::nullopt;
    seen.sequence = static_cast<std::uint16_t>(seen.sequence * 10 + (c - '0'));
  }
  const std::string message = image_unstuff(frame.substr(kHead));
  Fields fields(message);
  std::uint16_t marker1 = 0, marker2 = 0, count = 0, marker3 = 0, length = 0;
  if (!fields.next(marker1) || !fields.next(seen.command) || !fields.next(marker2) ||
      !fields.next(count) || count != 1 || !fields.next(seen.selector) ||
      !fields.next(marker3) || !fields.next(seen.type) || !fields.next(length) ||
      marker1 != kMarker || marker2 != kMarker || marker3 != kMarker ||
      fields.rest().size() != length) {
    return std::nullopt;
  }
  seen.data = std::string(fields.rest());
  return seen;
}

std::string name_of(const ImageRequestSeen& request) {
  // When there is no NUL, npos makes substr return the whole data.
  const std::size_t nul = request.data.find('\0');
  return request.data.substr(0, nul);
}

template <std::size_t N>
std::string bytes_of(const std::array<std::uint8_t, N>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

// The low half goes first, with each half low byte first, so 0x00010002 becomes the bytes 02 00 01
// 00.
std::string long_bytes(std::uint32_t value) {
  std::string out;
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
  return out;
}

// The sequence is printed modulo 10000 as four digits. The CRC covers everything from '<' through
// the body and is appended as four uppercase hex digits, followed by the CR.
std::string answer_frame(std::uint16_t sequence, char mark, std::string_view body) {
  char head[16];
  std::snprintf(head, sizeof head, "<FB%04u%c", static_cast<unsigned>(sequence % 10000), mark);
  std::string frame = head;
  frame += body;
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", image_crc(frame));
  return frame + crc + kCr;
}

}  // namespace

// A CRC-16 processed most significant bit first, with polynomial 0x1021, start value 0xFFFF and no
// final XOR.
std::uint16_t image_crc(std::string_view bytes) {
  std::uint16_t crc = 0xFFFF;
  for (char c : bytes) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>(crc << 1 ^ 0x1021)
                                : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::string image_stuff(std::string_view message) {
  std::string out;
  for (char c : message) {
    if (needs_escape(c)) out += kEsc;
    out += c;
  }
  return out;
}

// An ESC is dropped only when it precedes a byte that needs escaping. A lone ESC before any other
// byte, or at the very end, is kept as data.
std::string image_unstuff(std::string_view stuffed) {
  std::string out;
  for (std::size_t i = 0; i < stuffed.size(); ++i) {
    if (stuffed[i] == kEsc && i + 1 < stuffed.size() && needs_escape(stuffed[i + 1])) ++i;
    out += stuffed[i];
  }
  return out;
}

// This is the exact inverse of the layout that parse_request reads: marker, command, marker, count
// 1, selector, marker, type, length, then data. The length is truncated to 16 bits.
std::string image_message(std::uint16_t command, std::uint16_t selector, std::uint16_t type,
                          std::string_view data) {
  std::string out;
  put_u16(out, kMarker);
  put_u16(out, command);
  put_u16(out, kMarker);
  put_u16(out, 1);
  put_u16(out, selector);
  put_u16(out, kMarker);
  put_u16(out, type);
  put_u16(out, static_cast<std::uint16_t>(data.size()));
  out += data;
  return out;
}

// The CRC is taken over the stuffed bytes, just as answer recomputes it over the received frame.
std::string image_request_frame(std::uint16_t sequence, std::string_view message) {
  char head[16];
  std::snprintf(head, sizeof head, "<FB%04u#", static_cast<unsigned>(sequence % 10000));
  std::string frame = std::string(head) + kEsc + "CYA0" + image_stuff(message);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", image_crc(frame));
  return frame + crc + kCr;
}

void ImageDevice::set_session(const std::array<std::uint8_t, 24>& bytes) {
  std::lock_guard lock(mutex_);
  session_ = bytes;
}

void ImageDevice::set_max_type_number(std::uint32_t number) {
  std::lock_guard lock(mutex_);
  max_type_ = number;
}

void ImageDevice::set_max_image_number(std::uint32_t number) {
  std::lock_guard lock(mutex_);
  max_image_ = number;
}

void ImageDevice::set_capacities(const std::array<std::uint8_t, 16>& bytes) {
  std::lock_guard lock(mutex_);
  capacities_ = bytes;
}

void ImageDevice::set_type_file_present(bool present) {
  std::lock_guard lock(mutex_);
  type_file_present_ = present;
}

void ImageDevice::set_image_file(const std::string& name,
                                 const std::array<std::uint8_t, 28>& status) {
  std::lock_guard lock(mutex_);
  image_files_[name] = status;
}

void ImageDevice::set_type_file(const std::string& name,
                                const std::array<std::uint8_t, 32>& status) {
  std::lock_guard lock(mutex_);
  type_files_[name] = status;
}

void ImageDevice::set_device_error(std::uint16_t command, std::uint16_t code) {
  std::lock_guard lock(mutex_);
  // A code of 0 removes the forced error, so the command is answered normally again.
  if (code == 0) {
    device_errors_.erase(command);
  } else {
    device_errors_[command] = code;
  }
}

void ImageDevice::set_fault(ImageFault fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
}

std::vector<ImageRequestSeen> ImageDevice::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The message of the answer (mutex held).
std::string ImageDevice::serve(const ImageRequestSeen& r) {
  auto error = [&](std::uint16_t code) {
    std::string data;
    put_u16(data, code);
    return image_message(static_cast<std::uint16_t>(r.command | kErrorBit), r.selector,
                         kTypeError, data);
  };
  auto ok = [&](std::uint16_t type, std::string_view data = {}) {
    return image_message(r.command, r.selector, type, data);
  };
  if (auto it = device_errors_.find(r.command); it != device_errors_.end()) {
    return error(it->second);
  }
  switch (r.command) {
    case kCheck:
    case kClose: return ok(kTypeNone);
    case kOpen: return ok(kTypeSession, bytes_of(session_));
    case kMaxNumber:
      if (r.selector == kTypes) return ok(kTypeLong, long_bytes(max_type_));
      if (r.selector == kImages) return ok(kTypeLong, long_bytes(max_image_));
      break;
    case kCapacities:
      if (r.selector == kTypes) return ok(kTypeCapacities, bytes_of(capacities_));
      break;
    case kAvailability:
      if (r.selector == kTypes) return type_file_present_ ? ok(kTypeNone) : error(kImageNoFile);
      if (r.selector == kImages) {
        return image_files_.count(name_of(r)) != 0 ? ok(kTypeNone) : error(kImageNoFile);
      }
      break;
    case kFileStatus:
      if (r.selector == kImages) {
        const auto file = image_files_.find(name_of(r));
        if (file == image_files_.end()) return error(kImageNoFile);
        return ok(kTypeImageStatus, bytes_of(file->second));
      }
      if (r.selector == kTypeFiles) {
        const auto file = type_files_.find(name_of(r));
        if (file == type_files_.end()) return error(kImageNoFile);
        return ok(kTypeTypeStatus, bytes_of(file->second));
      }
      break;
    case kUpdateAll:
    case kUpdateOne:
      if (r.selector == kTypeFiles || r.selector == kImageDrive) return ok(kTypeNone);
      break;
    default: break;
  }
  return error(kUnknownCommand);
}

ImageAnswer ImageDevice::answer(std::string_view request) {
  std::lock_guard lock(mutex_);
  // silence and close are applied before any parsing, so in those modes nothing is added to
  // requests_.
  if (fault_ == ImageFault::silence) return {};
  if (fault_ == ImageFault::close) return {{}, true};
  if (request.empty() || request.back() != kCr || request.size() < kHead + kCrcChars + 1) {
    return {};  // nothing that names its sequence number: not answered
  }
  const std::string_view frame = request.substr(0, request.size() - kCrcChars - 1);
  std::uint16_t sequence = 0;
  // The sequence is read leniently, with non-digits counting as 0, so a refused frame still echoes
  // a number.
  for (char c : frame.substr(3, 4)) {
    sequence = static_cast<std::uint16_t>(sequence * 10 + (c >= '0' && c <= '9' ? c - '0' : 0));
  }
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", image_crc(frame));
  std::string wire;
  const auto seen = parse_request(frame);
  // The CRC is compared as text against the uppercase form, so a lowercase CRC is refused with
  // "40". Only frames that pass both checks, and arrive when refuse41 is not set, are recorded.
  if (request.substr(frame.size(), kCrcChars) != crc) {
    wire = answer_frame(sequence, '!', kRefusedCrc);
  } else if (!seen || fault_ == ImageFault::refuse41) {
    wire = answer_frame(sequence, '!', kRefusedFormat);
  } else {
    requests_.push_back(*seen);
    const std::uint16_t number =
        fault_ == ImageFault::wrong_sequence ? static_cast<std::uint16_t>(sequence + 1) : sequence;
    wire = answer_frame(number, '$', std::string(1, kEsc) + "CYA0" + image_stuff(serve(*seen)));
  }
  // This changes the last CRC character before the CR to '1' if it is '0', and to '0' otherwise,
  // so "A3F5" becomes "A3F0". It applies to "!" refusals as well.
  if (fault_ == ImageFault::wrong_crc) {
    char& last = wire[wire.size() - 2];
    last = last == '0' ? '1' : '0';
  }
  return {wire, false};
}

}  // namespace plcsim
