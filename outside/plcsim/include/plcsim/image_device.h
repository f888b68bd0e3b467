// An image device (a vision unit on Ethernet) as the PC meets it: frames
// "<FB", a four-digit sequence number, "#", ESC, "CY", "A0" and an
// ESC-stuffed message (16-bit little-endian fields: marker 0x3031, command,
// marker, count and selector words, marker, data type, data length, data),
// then a CRC-16 (polynomial 0x1021, start 0xFFFF) in four upper-case
// hexadecimal characters and CR. Answers carry the request's number and
// "$", or "!" and two digits when the frame could not be taken (40: wrong
// CRC, 41: unreadable).
//
// The device answers from values a test sets:
//   command 0 (check), 2 (close): no data;  1 (open): the session record
//   257 / 258 on selector 256: the highest type number / the capacities
//   257 on selector 480: the highest image number
//   770 on 256: the type file is there; on 480: the named image file is
//   272 on 480 / 512: the named image / type file's status record
//   256 / 512 on 512 / 640: the FTP drive refreshed (counted)
// A missing file, and any command a test gives an error code, is answered
// with an error answer (bit 15 of the command, type 6, the code). Every
// member is safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plcsim {

enum class ImageFault {
  none,
  wrong_crc,       // the answer's CRC is spoilt
  wrong_sequence,  // the answer carries the next number
  refuse41,        // "!41" instead of an answer
  silence,         // no answer at all
  close,           // the connection is closed instead
};

struct ImageAnswer {
  std::string wire;    // bytes to send; empty: nothing
  bool close = false;  // close the connection instead
};

// The error code of a missing file.
inline constexpr std::uint16_t kImageNoFile = 0x0301;

struct ImageRequestSeen {
  std::uint16_t sequence = 0;
  std::uint16_t command = 0;
  std::uint16_t selector = 0;
  std::uint16_t type = 0;
  std::string data;
};

class ImageDevice {
 public:
  // Values the answers carry.
  void set_session(const std::array<std::uint8_t, 24>& bytes);
  void set_max_type_number(std::uint32_t number);
  void set_max_image_number(std::uint32_t number);
  void set_capacities(const std::array<std::uint8_t, 16>& bytes);
  void set_type_file_present(bool present);
  void set_image_file(const std::string& name, const std::array<std::uint8_t, 28>& status);
  void set_type_file(const std::string& name, const std::array<std::uint8_t, 32>& status);
  // Command `command` is answered with the device error `code` from now
  // on (0 takes it back).
  void set_device_error(std::uint16_t command, std::uint16_t code);
  // Applies to every answer from now on (ImageFault::none ends it).
  void set_fault(ImageFault fault);

  // The answer to one request frame (from "<" to CR).
  ImageAnswer answer(std::string_view request);

  // The requests taken so far, in order.
  std::vector<ImageRequestSeen> requests() const;

 private:
  std::string serve(const ImageRequestSeen& request);

  mutable std::mutex mutex_;
  std::array<std::uint8_t, 24> session_{};
  std::uint32_t max_type_ = 0;
  std::uint32_t max_image_ = 0;
  std::array<std::uint8_t, 16> capacities_{};
  bool type_file_present_ = true;
  std::map<std::string, std::array<std::uint8_t, 28>> image_files_;
  std::map<std::string, std::array<std::uint8_t, 32>> type_files_;
  std::map<std::uint16_t, std::uint16_t> device_errors_;
  ImageFault fault_ = ImageFault::none;
  std::vector<ImageRequestSeen> requests_;
};

// The pieces of the frame, for tests that build requests by hand.
std::uint16_t image_crc(std::string_view bytes);
std::string image_stuff(std::string_view message);
std::string image_unstuff(std::string_view stuffed);
// "<FB%04d#" ESC "CYA0" + stuffed message + CRC + CR.
std::string image_request_frame(std::uint16_t sequence, std::string_view message);
// A message of 16-bit fields with one selector word.
std::string image_message(std::uint16_t command, std::uint16_t selector, std::uint16_t type,
                          std::string_view data);

}  // namespace plcsim
