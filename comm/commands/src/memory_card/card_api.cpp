// Exports of the memory-card commands.
#include "card_commands.h"
#include "plccmd/memory_card.h"
#include "plclink/codes.h"

using namespace plccmd;

// Each export turns a null record into kErrBadArgument before dereferencing it, and otherwise
// returns the card function's code unchanged. The 16-bit station is widened to int on the way.
PLCCMD_API std::int32_t QorIC01(OpenRecord* open, std::int16_t station, std::int32_t start,
                                std::int32_t end, const char* name, std::int32_t* count,
                                std::uint16_t* words) {
  // This check covers only the record pointer; station, ranges and buffers are checked in the card
  // function.
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_file(*open, station, start, end, name, count, words);
}

// The File forms take a PC path in place of a caller buffer, so the data moves between the card
// and disk.
PLCCMD_API std::int32_t QorIC01File(OpenRecord* open, std::int16_t station, std::int32_t start,
                                    std::int32_t end, const char* name, const char* path) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_file_to_pc(*open, station, start, end, name, path);
}

// bytes may be odd; the card function rounds the announced size up to whole words.
PLCCMD_API std::int32_t QorIC02(OpenRecord* open, std::int16_t station, const char* name,
                                std::int32_t bytes, const std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_file(*open, station, name, bytes, words);
}

PLCCMD_API std::int32_t QorIC02File(OpenRecord* open, std::int16_t station, const char* name,
                                    const char* path) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_file_from_pc(*open, station, name, path);
}

// count is in words and address in bytes; both are checked against the field in
// card_write_absolute.
PLCCMD_API std::int32_t QorIC0D(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, const std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_absolute(*open, station, address, count, words);
}

PLCCMD_API std::int32_t QorIC0DFile(OpenRecord* open, std::int16_t station,
                                    std::int32_t address, const char* path) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_absolute_from_pc(*open, station, address, path);
}

// count receives the number of words that reached words, written even when the read fails.
PLCCMD_API std::int32_t QorIC0F(OpenRecord* open, std::int16_t station, std::int32_t start,
                                std::int32_t end, std::int32_t* count, std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_absolute(*open, station, start, end, count, words);
}

PLCCMD_API std::int32_t QorIC0FFile(OpenRecord* open, std::int16_t station, std::int32_t start,
                                    std::int32_t end, const char* path) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_absolute_to_pc(*open, station, start, end, path);
}

// offset is a byte offset into the named card file, and count is in words.
PLCCMD_API std::int32_t QorIC10(OpenRecord* open, std::int16_t station, const char* name,
                                std::int32_t offset, std::int32_t count,
                                const std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_update_file(*open, station, name, offset, count, words);
}

PLCCMD_API std::int32_t QorIC10File(OpenRecord* open, std::int16_t station, const char* name,
                                    std::int32_t offset, const char* path) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_update_file_from_pc(*open, station, name, offset, path);
}

// This form picks normal or long frames from what the station takes and always asks for progress.
PLCCMD_API std::int32_t QorIC09(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, const std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_extended(*open, station, address, count, words, CardFrames::by_station, true);
}

// This form always uses normal frames; progress shows only when show is exactly 1, so any other
// value, not just 0, hides it.
PLCCMD_API std::int32_t QorIC09New(OpenRecord* open, std::int16_t station, std::int32_t address,
                                   std::int32_t count, const std::uint16_t* words,
                                   std::int32_t show) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_extended(*open, station, address, count, words, CardFrames::normal,
                             show == 1);
}

// This form forces long frames whatever the station takes, with the same rule for show.
PLCCMD_API std::int32_t QorIC09_2048(OpenRecord* open, std::int16_t station,
                                     std::int32_t address, std::int32_t count,
                                     const std::uint16_t* words, std::int32_t show) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_write_extended(*open, station, address, count, words, CardFrames::long_frames,
                             show == 1);
}

// The read counterpart of QorIC09: the frame form follows the station, and progress is always
// asked for.
PLCCMD_API std::int32_t QorIC0A(OpenRecord* open, std::int16_t station, std::int32_t address,
                                std::int32_t count, std::uint16_t* words) {
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_extended(*open, station, address, count, words, CardFrames::by_station, true);
}

PLCCMD_API std::int32_t QorIC0ANew(OpenRecord* open, std::int16_t station, std::int32_t address,
                                   std::int32_t count, std::uint16_t* words, std::int32_t show) {
  // Normal frames always; the same show rule as QorIC09New.
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_extended(*open, station, address, count, words, CardFrames::normal, show == 1);
}

PLCCMD_API std::int32_t QorIC0A_2048(OpenRecord* open, std::int16_t station,
                                     std::int32_t address, std::int32_t count,
                                     std::uint16_t* words, std::int32_t show) {
  // Long frames forced; words must hold count words.
  if (open == nullptr) return plclink::kErrBadArgument;
  return card_read_extended(*open, station, address, count, words, CardFrames::long_frames,
                            show == 1);
}
