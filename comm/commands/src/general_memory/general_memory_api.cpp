// Exports of the general-purpose memory transfers.
#include "plccmd/general_memory.h"

#include <span>

#include "commands/command_template.h"
#include "general_memory.h"
#include "plclink/codes.h"

using namespace plccmd;

// Same as Qor3AMemory with a null progress argument, which means the command's own window.
PLCCMD_API std::int32_t Qor3A(OpenRecord* open, std::int16_t station, std::int32_t first,
                              std::int32_t last, std::int32_t* received, std::uint8_t* buffer) {
  return Qor3AMemory(open, station, first, last, received, buffer, nullptr);
}

// Only the record and count pointers are checked here; the station, the range and the buffer go on
// to read_general_memory as given.
PLCCMD_API std::int32_t Qor3AMemory(OpenRecord* open, std::int16_t station, std::int32_t first,
                                    std::int32_t last, std::int32_t* received,
                                    std::uint8_t* buffer, CProgressDlg* progress) {
  if (open == nullptr || received == nullptr) return plclink::kErrBadArgument;
  GeneralRead request;
  request.station = station;
  request.first = first;
  request.last = last;
  request.buffer = buffer;
  // `true` because the read is the only transfer for which -1 means no window at all.
  request.progress = transfer_progress(progress, true);
  return read_general_memory(*open, request, *received);
}

// The C string becomes a std::filesystem::path; the range is passed on without checks.
PLCCMD_API std::int32_t Qor3AFile(OpenRecord* open, std::int16_t station, std::int32_t first,
                                  std::int32_t last, std::int32_t* received, const char* path) {
  if (open == nullptr || received == nullptr || path == nullptr) return plclink::kErrBadArgument;
  return read_general_memory_file(*open, station, first, last, path, *received);
}

// Same as Qor3BMemory with a null progress argument, which means the command's own window.
PLCCMD_API std::int32_t Qor3B(OpenRecord* open, std::int16_t station, std::int32_t first,
                              std::int32_t count, const std::uint8_t* data) {
  return Qor3BMemory(open, station, first, count, data, nullptr);
}

PLCCMD_API std::int32_t Qor3BMemory(OpenRecord* open, std::int16_t station, std::int32_t first,
                                    std::int32_t count, const std::uint8_t* data,
                                    CProgressDlg* progress) {
  // The checks run in order: a null record, a task that is not open, a negative count, then
  // missing data. A null data pointer passes only with zero bytes, which yields an empty span.
  if (open == nullptr) return plclink::kErrBadArgument;
  if (!plclink::task_is_open(*open)) return plclink::kErrTaskNotOpen;
  if (count < 0) return plclink::kErrReversedRange;
  if (data == nullptr && count > 0) return plclink::kErrBadArgument;
  GeneralWrite request;
  request.station = station;
  request.first = first;
  request.data = std::span<const std::uint8_t>(data, static_cast<std::size_t>(count));
  // `false`: for a write, -1 is not taken as "no window".
  request.progress = transfer_progress(progress, false);
  return write_general_memory(*open, request);
}

PLCCMD_API std::int32_t Qor3BFile(OpenRecord* open, std::int16_t station, std::int32_t first,
                                  std::int32_t* written, const char* path) {
  if (open == nullptr || written == nullptr || path == nullptr) return plclink::kErrBadArgument;
  return write_general_memory_file(*open, station, first, path, *written);
}
