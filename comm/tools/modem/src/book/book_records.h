// The destination book "modemmanager.dat": a 16-byte header and `count`
// destinations of 96 bytes, little-endian, nothing after the last one.
// Both modem programs read and rewrite it whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace modem {

inline constexpr const char* kBookFileName = "modemmanager.dat";
inline constexpr int kMaxDestinations = 4096;
// Version texts: the modem manager writes its own into every book it
// saves; the settings library writes its own only into a book it creates.
inline constexpr const char* kManagerBookVersion = "2.2008";
inline constexpr const char* kLibraryBookVersion = "2.2000";

// What the title and number edits take (bytes of the Japanese code page);
// the fields keep room for the NUL.
inline constexpr std::size_t kTitleChars = 40;
inline constexpr std::size_t kNumberChars = 30;

// Baud indices 0 to 7: 1200 to 115200 bit/s.
inline constexpr int kBaudCount = 8;
inline constexpr std::int16_t kDefaultBaudIndex = 3;  // 9600 bit/s

#pragma pack(push, 1)
struct BookHeader {
  char version[8];        // ASCII, NUL-padded
  std::int32_t count;     // 0 to 4096
  std::int32_t reserved;
};

struct DestinationEntry {
  char title[42];
  char number[32];
  std::int16_t baud_index;        // 0 = 1200 ... 7 = 115200
  std::int16_t data_length_code;  // 0 = 8 data bits, 1 = 7
  std::int16_t parity;            // 0 none, 1 odd, 2 even
  std::int16_t stop_bit_code;     // 0 = 1 stop bit, 1 = 2
  std::uint8_t reserved[14];
};
#pragma pack(pop)

static_assert(sizeof(BookHeader) == 16);
static_assert(offsetof(BookHeader, count) == 8);
static_assert(offsetof(BookHeader, reserved) == 12);
static_assert(sizeof(DestinationEntry) == 96);
static_assert(offsetof(DestinationEntry, number) == 42);
static_assert(offsetof(DestinationEntry, baud_index) == 74);
static_assert(offsetof(DestinationEntry, data_length_code) == 76);
static_assert(offsetof(DestinationEntry, parity) == 78);
static_assert(offsetof(DestinationEntry, stop_bit_code) == 80);
static_assert(offsetof(DestinationEntry, reserved) == 82);

// The buffer both programs load the book into.
inline constexpr std::size_t kBookBufferSize =
    sizeof(BookHeader) + kMaxDestinations * sizeof(DestinationEntry);
static_assert(kBookBufferSize == 393232);

// A new destination: all zero, 9600 bit/s, 8 data bits, no parity, 1 stop bit.
inline DestinationEntry new_destination() {
  DestinationEntry entry{};
  entry.baud_index = kDefaultBaudIndex;
  return entry;
}

}  // namespace modem
