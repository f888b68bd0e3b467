// The image-device message and frame, as pure functions: building,
// checking and parsing, and the device's error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace plclink {

inline constexpr std::uint16_t kImageMarker = 0x3031;
inline constexpr std::uint16_t kImageErrorBit = 0x8000;
inline constexpr std::size_t kImageMessageMost = 2050;
inline constexpr std::size_t kImageFrameHead = 13;  // "<FB", number, "#", ESC, "CY", "A0"
// A frame with its stuffed message (each byte at most doubled).
inline constexpr std::size_t kImageFrameMost = kImageFrameHead + kImageMessageMost;
// On the line: the CRC in four characters and CR.
inline constexpr std::size_t kImageTrailer = 5;

// Data types.
inline constexpr std::uint16_t kImageTypeNone = 0;
inline constexpr std::uint16_t kImageTypeLong = 1;
inline constexpr std::uint16_t kImageTypeLong2 = 2;
inline constexpr std::uint16_t kImageTypeError = 6;
inline constexpr std::uint16_t kImageTypeText = 35;
inline constexpr std::uint16_t kImageTypeSession = 256;
inline constexpr std::uint16_t kImageTypeTypeStatus = 257;
inline constexpr std::uint16_t kImageTypeImageStatus = 258;
inline constexpr std::uint16_t kImageTypeCapacities = 259;

// Commands and selector words.
inline constexpr std::uint16_t kImageCheck = 0;
inline constexpr std::uint16_t kImageOpen = 1;
inline constexpr std::uint16_t kImageClose = 2;
inline constexpr std::uint16_t kImageUpdateAll = 256;
inline constexpr std::uint16_t kImageMaxNumber = 257;
inline constexpr std::uint16_t kImageCapacities = 258;
inline constexpr std::uint16_t kImageFileStatus = 272;
inline constexpr std::uint16_t kImageUpdateOne = 512;
inline constexpr std::uint16_t kImageAvailability = 770;
inline constexpr std::uint16_t kSelectorNone = 0;
inline constexpr std::uint16_t kSelectorTypes = 256;
inline constexpr std::uint16_t kSelectorImages = 480;
inline constexpr std::uint16_t kSelectorTypeFiles = 512;
inline constexpr std::uint16_t kSelectorImageDrive = 640;

// The message into `out`: its length, or -1 when it does not fit.
int build_image_message(std::span<std::uint8_t> out, std::uint16_t command,
                        std::span<const std::uint16_t> list, std::uint16_t type,
                        std::span<const std::uint8_t> data);

// The frame into `out` (kImageFrameMost bytes at least): the head with
// `sequence` ("%04d") and the stuffed message. Its length, or -1 when the
// stuffed message does not fit (nothing may then be sent).
int build_image_frame(std::span<char> out, std::uint16_t sequence,
                      std::span<const std::uint8_t> message);

// The CRC of the frame as four upper-case hexadecimal characters.
void image_frame_crc(std::span<const char> frame, char out[4]);

// Checks an answer frame (without CRC and CR) against the number sent and
// unstuffs its message into `message` (kImageMessageMost bytes): 0 and the
// message's length in `length`, or an error.
int check_image_frame(std::span<const char> frame, std::uint16_t sequence,
                      std::span<std::uint8_t> message, std::size_t& length);

// What a command expects of the answer's data item.
struct ImageExpectation {
  std::uint16_t command;
  std::uint16_t selector;
  // Command 272 with another selector than 480 or 512: the type and length
  // the caller expects.
  std::uint16_t other_type = 0;
  std::size_t other_length = 0;
};

// The data type a command's answer must carry, and that type's length
// (variable for type 35: -1).
std::uint16_t expected_image_type(const ImageExpectation& expectation);
long image_type_length(std::uint16_t type, std::size_t other_length);

// Parses an answer message: 0 with the data item in `out` (its length in
// `data_length`), an error, or the device's error code mapped.
int parse_image_message(std::span<const std::uint8_t> message,
                        const ImageExpectation& expectation, std::span<std::uint8_t> out,
                        std::size_t& data_length);

// The library code of a device error code.
int map_image_device_error(std::uint16_t code);

}  // namespace plclink
