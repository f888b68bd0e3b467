/*
 * Builds the PHS requests for a task's manager and reads back the answer the manager stores in the
 * task block. Text requests turn the caller's mode bits into request flags and copy the text into
 * the request. Byte requests pick their kind from the options and can wrap the bytes in a 0xFF
 * 0xFF 0x02 frame with a four-hex-digit check code. Both check that the task has a manager, send
 * through send_task_request and copy the block's kPhsAnswerArea reply bytes into a zeroed local
 * area before giving them to the caller. Only the byte path holds the task mutex across the send
 * and the copy.
 */
#include "phs/phs_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "devices/crc16.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"
#include "transport/request_transport.h"
#include "transport/task_mutex.h"

namespace plclink {
namespace {

constexpr std::uint8_t kFrameMark = 0xFF;
constexpr std::uint8_t kFrameStart = 0x02;
// The payload of a wrapped answer begins after its two 0xFF marks and 0x02.
constexpr std::size_t kPayloadAt = 3;   // of an answer with check code
constexpr std::size_t kCrcDigits = 4;
// Three head bytes, four check digits and two closing marks: 3 + 4 + 2 = 9.
constexpr std::size_t kWrapSize = 9;    // what a frame adds to its payload
constexpr std::uint16_t kModeChecked = 0x0001;
constexpr std::uint16_t kModeMatched = 0x0002;
// The record's flag bits that every text request carries over.
constexpr std::uint16_t kFlagFromRecord = kRequestNoRouting | kRequestFlag4;
constexpr std::int16_t kPhsStation = 1;

// The task number must be in range and its manager entry must be nonzero.
bool task_open(const OpenRecord& record) {
  return valid_task(record.task_number) && manager_of_task(record.task_number) != 0;
}

std::string crc_digits(std::uint16_t crc) {
  char digits[kCrcDigits + 1];
  // Four uppercase hex digits and a NUL; a 16-bit value never needs more, e.g. 0x1A gives "001A".
  std::snprintf(digits, sizeof digits, "%04X", crc);
  return digits;
}

}  // namespace

std::uint16_t phs_crc(std::span<const std::uint8_t> bytes) {
  return crc16(bytes, kCrcInitialPhs);
}

// A 2-byte payload gives a frame of 3 + 2 + 4 + 2 = 11 bytes.
std::string wrapped_phs_frame(std::span<const std::uint8_t> payload) {
  std::string frame{static_cast<char>(kFrameMark), static_cast<char>(kFrameMark),
                    static_cast<char>(kFrameStart)};
  frame.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  frame += crc_digits(phs_crc(payload));
  frame += static_cast<char>(kFrameMark);
  frame += static_cast<char>(kFrameMark);
  return frame;
}

int phs_text(OpenRecord& record, std::uint32_t kind, std::int32_t mode, const char* text,
             std::int16_t length, char* answer) {
  if (!task_open(record)) return kErrTaskNotOpen;
  auto request = std::make_unique<RequestRecord>();
  // Mode bit 0x2 clear adds one-try and bit 0x1 clear adds raw-station-minus-1: mode 0 sets both,
  // mode 3 sets neither.
  std::uint16_t flags = answer == nullptr ? kRequestNoReply : 0;
  if ((mode & kModeMatched) == 0) flags |= kRequestOneTry;
  if ((mode & kModeChecked) == 0) flags |= kRequestRawStationMinus1;
  flags |= record.flags & kFlagFromRecord;
  if (kind == REQ_PHS) flags |= record.flags & kRequestNonBlockingRead;
  request->flags = flags;
  if (text != nullptr) {
    // A text that fills the whole data area without a NUL is refused rather than cut.
    const std::size_t n = ::strnlen(text, sizeof request->data);
    if (n == sizeof request->data) return kErrBadArgument;  // no room for its end
    std::memcpy(request->data, text, n);
    request->data_length = static_cast<std::int16_t>(std::min<std::size_t>(n, INT16_MAX));
  }
  const int result = send_task_request(record, kind, *request);
  // A failed send, or a call that wants no answer, returns the send result as it is.
  if (result != kOk || answer == nullptr) return result;
  // Zeroed first, so a missing task block gives an empty answer.
  char area[kPhsAnswerArea] = {};
  const TaskBlock* block = task_block(record.task_number);
  if (block != nullptr) std::memcpy(area, block->reply, sizeof area);
  // Copies at most min(length, 2050) characters, stopping at the first NUL and filling the rest of
  // that count with zeros.
  if (length > 0) std::strncpy(answer, area, std::min<std::size_t>(length, sizeof area));
  return kOk;
}

int phs_bytes(OpenRecord& record, const PhsOptions& options, std::span<const std::uint8_t> bytes,
              std::int16_t answer_length, std::uint8_t* answer) {
  if (!task_open(record)) return kErrTaskNotOpen;
  auto request = std::make_unique<RequestRecord>();
  // kind53 takes precedence over kind54; with neither set the kind is REQ_PHS + 1.
  const std::uint32_t kind =
      options.kind53 != 0 ? REQ_PHS + 2 : (options.kind54 != 0 ? REQ_PHS + 3 : REQ_PHS + 1);
  request->station = kPhsStation;
  std::uint16_t flags = kRequestOneTry | kRequestRawStationMinus1;
  // No bytes to send makes a receive-only request.
  if (bytes.empty()) flags |= kRequestReceiveOnly;
  if (answer_length <= 0) flags |= kRequestNoReply;
  if (options.option_a != 0) flags |= kRequestPhsEnq;
  if (options.option_b != 0) flags |= kRequestPhsDleEot;
  if (options.option_c != 0) flags |= kRequestPhsPercent;
  request->flags = flags;
  if (answer_length > 0) request->answer_length = answer_length;
  if (!bytes.empty()) {
    const std::string data =
        options.wrap != 0 ? wrapped_phs_frame(bytes)
                          : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The limit applies after wrapping, which adds 9 bytes to the payload.
    if (data.size() > sizeof request->data) return kErrBadArgument;
    std::memcpy(request->data, data.data(), data.size());
    request->data_length = static_cast<std::int16_t>(data.size());
  }

  std::uint8_t area[kPhsAnswerArea] = {};
  {
    // The reply is copied while the same mutex hold is still in force, so the send and the read of
    // the block's reply go together.
    TaskMutexHold hold(record.task_number);
    const int result = send_task_request(record, kind, *request);
    if (result != kOk) return result;
    if (answer_length > 0) {
      const TaskBlock* block = task_block(record.task_number);
      if (block != nullptr) std::memcpy(area, block->reply, sizeof area);
    }
  }
  if (answer_length <= 0 || answer == nullptr) return kOk;
  // What the caller asked for, bounded by what the manager can have
  // stored; the rest of the caller's buffer is cleared.
  const auto wanted = static_cast<std::size_t>(answer_length);
  // Copies min(wanted, area size - at) bytes from position at and zeroes the rest of wanted: at 3
  // and wanted 2048 copy 2047 bytes and clear the last one.
  const auto copy_from = [&](std::size_t at) {
    const std::size_t n = at < sizeof area ? std::min(wanted, sizeof area - at) : 0;
    std::memcpy(answer, area + at, n);
    std::memset(answer + n, 0, wanted - n);
    return n;
  };
  // Only a reply that begins with the frame mark, on a kind53 request, has its check code tested;
  // every other reply is copied from its start unchecked.
  if (area[0] == kFrameMark && options.kind53 != 0) {
    const std::size_t n = copy_from(kPayloadAt);
    // The check digits are taken to follow exactly wanted payload bytes; wanted 2043 puts them at
    // 2046..2049 and passes, while 2044 would run past the 2050-byte area and gives kErrCheckCode.
    const std::size_t digits_at = kPayloadAt + wanted;
    if (n < wanted || digits_at + kCrcDigits > sizeof area) return kErrCheckCode;
    // The code is recomputed over the copied payload and compared with the stored digits as text,
    // so the stored digits must be uppercase to match.
    const std::string expected = crc_digits(phs_crc({answer, wanted}));
    return std::memcmp(area + digits_at, expected.data(), kCrcDigits) == 0 ? kOk : kErrCheckCode;
  }
  copy_from(0);
  return kOk;
}

}  // namespace plclink
