/*
 * Reads and writes an Ethernet unit's data image over many frames, following the addresses the
 * unit names in its answers. read_unit_data sends an address frame, turns each answer into a next
 * address and data bytes with parse_unit_answer, and copies those bytes into the caller's buffer
 * until the unit answers kUnitNoMore. write_unit_data cuts the data into frames with
 * unit_write_frame and, once every byte has been answered, sends a closing frame that carries
 * kUnitNoMore twice. Both hold a TaskCommand and its transaction lock around run_frame_loop. After
 * a check-code error or a cancel, both call QorETAB for the station once that scope has closed.
 */
#include "unit_data.h"

#include <algorithm>
#include <cstdio>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "lazy_progress_window.h"
#include "plccmd/progress.h"
#include "plclink/codes.h"
#include "plclink/ether_unit.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// The answer text is "$" and a four-letter echo, so the six hex digits of the next address start
// at index 5 and the data pairs start at index 11.
constexpr std::size_t kNextAddressAt = 5;
constexpr std::size_t kAddressChars = 6;
constexpr std::size_t kUnitDataAt = kNextAddressAt + kAddressChars;
constexpr std::size_t kUnitPrefixChars = 9;  // "<01#ETRDB"
// These station numbers have letter names in unit frames; unit_station maps them.
constexpr int kStationUnit = 170;
constexpr int kStationAllUnits = 255;

// Reads hex digits in either case, four bits per digit, and rejects the whole text on any other
// character. For example, "00012A" gives 0x12A (298). It is only called with six or two
// characters, so the result stays within 24 bits.
std::optional<unsigned> hex_value(std::string_view text) {
  unsigned value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    // Each digit shifts the earlier ones up one place: "1F" is 1, then 1 << 4 | 15 = 31.
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return value;
}

// A check-code error or a cancel leaves the unit in its sequence: it is
// ended once the locks are given up.
bool leaves_unit_in_sequence(int result) {
  return result == plclink::kErrCheckCode || result == plclink::kErrCancelled;
}

}  // namespace

// Checks the length and the echo first, then reads the six-digit next address, then reads the rest
// as hex pairs. Per the header's layout, "$ETRD000100A1B2" gives next 0x100 and bytes {0xA1,
// 0xB2}. Any bad digit or an odd count of data characters rejects the whole answer rather than
// returning part of it.
std::optional<UnitAnswer> parse_unit_answer(std::string_view reply, std::string_view echo) {
  const std::string_view text = plclink::part_data(reply, 0);
  // A text shorter than eleven characters cannot hold the address. An answer that repeats another
  // command's name is refused before anything is parsed.
  if (text.size() < kUnitDataAt || !echoes(reply, echo)) return std::nullopt;
  const auto next = hex_value(text.substr(kNextAddressAt, kAddressChars));
  if (!next) return std::nullopt;
  UnitAnswer answer;
  answer.next = *next;
  const std::string_view data = text.substr(kUnitDataAt);
  // Data come in two-character pairs, so one stray character makes the answer invalid.
  if (data.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    const auto byte = hex_value(data.substr(i, 2));
    if (!byte) return std::nullopt;
    answer.bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return answer;
}

// Maps kStationOnLine, 170 and 255 to their letter names. Numbered stations get two decimal
// digits, so station 7 gives "07". Any other number gives nullopt, which the callers turn into
// kErrBadArgument.
std::optional<std::string> unit_station(int station) {
  if (station == kStationOnLine) return std::string("EE");
  if (station == kStationUnit) return std::string("AA");
  if (station == kStationAllUnits) return std::string("FF");
  if (station >= 1 && station <= kHighestNumberedStation) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", station);
    return std::string(text);
  }
  return std::nullopt;
}

// Prints the head as six hex digits of address and six decimal digits of count. It then packs as
// many bytes as fit in kUnitFrameRoom, two characters each. For example, with a nine-character
// prefix the head makes 21 characters, so (2045 - 21) / 2 = 1012 bytes fit. If 3000 remain, 1012
// are carried and the count is rewritten as 001012; if 100 remain, all go and the count reads
// 000100.
std::string unit_write_frame(std::string_view prefix, std::uint32_t address,
                             std::span<const std::uint8_t> rest, std::size_t& carried) {
  char head[32];
  // The count field holds the bytes still to write when they all fit.
  std::snprintf(head, sizeof head, "%06X%06zu", address, rest.size());
  const std::size_t head_chars = prefix.size() + std::string_view(head).size();
  // The check avoids an unsigned wrap when the prefix and head alone fill the room; in that case
  // no bytes are carried.
  const std::size_t fit = head_chars < kUnitFrameRoom ? (kUnitFrameRoom - head_chars) / 2 : 0;
  carried = std::min(fit, rest.size());
  // The head is rewritten only when the frame cannot carry every remaining byte, so the count then
  // says what this frame holds.
  if (carried < rest.size()) std::snprintf(head, sizeof head, "%06X%06zu", address, carried);
  std::string frame(prefix);
  frame += head;
  char pair[3];
  for (std::size_t i = 0; i < carried; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", rest[i]);
    frame += pair;
  }
  return frame;
}

// The progress window is built before any check, so it exists on every return path. An unknown
// station or a null buffer gives kErrBadArgument before any frame is sent. For station 1 and kind
// 1 the prefix is "<01#ETRDM".
int read_unit_data(OpenRecord& open, int station, int kind, std::uint32_t size, char* buffer) {
  CommandResources resources;
  LazyProgressWindow window(open, resources, kStrUnitReadTitle, kStrUnitReadMessage);
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto name = unit_station(station);
  if (!name || buffer == nullptr) return plclink::kErrBadArgument;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "<%s#ETRD%c", name->c_str(), unit_area(kind));

  int result = plclink::kOk;
  {
    TaskCommand command(open);
    if (command.status() != plclink::kOk) return command.status();
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    std::uint32_t address = 0;
    FrameLoopOptions options{station, false, false};
    options.pump_after_last = false;
    // Each frame is the prefix followed by six hex digits of the address the unit named last. The
    // first frame is "<01#ETRDM000000" for the example prefix.
    result = run_frame_loop(command, &window, options, [&](int frame) {
      char text[32];
      std::snprintf(text, sizeof text, "%s%06X", prefix, address);
      if (const int sent = send_frame(command, station, text); sent != plclink::kOk) return sent;
      if (const int classified = command.classify_reply(); classified != plclink::kOk) {
        return classified;
      }
      const auto answer = parse_unit_answer(command.data(), kUnitReadEcho);
      if (!answer) return plclink::kErrBadReply;
      // Pairs beyond the buffer are dropped.
      for (const std::uint8_t byte : answer->bytes) {
        // window.position counts the bytes stored and never passes size, so it doubles as the
        // buffer index and the progress.
        if (window.position < size) buffer[window.position++] = static_cast<char>(byte);
      }
      // kUnitNoMore ends the read with success after this frame's bytes are stored.
      if (answer->next == kUnitNoMore) return plclink::kOk;
      // An address that does not move on would never end the read.
      if (answer->next <= address && frame > 0) return plclink::kErrBadReply;
      address = answer->next;
      // This is reached only when another frame follows, so a read answered in one frame never
      // calls it.
      window.open_once(static_cast<std::int32_t>(size));
      // kMoreFrames makes the loop run the lambda again, now with the updated address.
      return plclink::kMoreFrames;
    });
  }
  // Runs after the block above has closed, so the TaskCommand has been destroyed by then.
  if (leaves_unit_in_sequence(result)) QorETAB(&open, static_cast<std::int16_t>(station));
  return result;
}

// A null pointer is accepted only with length 0; the span then covers nothing. Bytes are counted
// as sent in window.position, which is used as the offset into all.
int write_unit_data(OpenRecord& open, int station, int kind, std::uint32_t length,
                    const std::uint8_t* data) {
  CommandResources resources;
  LazyProgressWindow window(open, resources, kStrUnitWriteTitle, kStrUnitWriteMessage);
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto name = unit_station(station);
  if (!name || (data == nullptr && length > 0)) return plclink::kErrBadArgument;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "<%s#ETWD%c", name->c_str(), unit_area(kind));
  const std::span<const std::uint8_t> all(data, length);

  int result = plclink::kOk;
  {
    TaskCommand command(open);
    if (command.status() != plclink::kOk) return command.status();
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    std::uint32_t address = 0;
    bool closing_sent = false;
    FrameLoopOptions options{station, false, false};
    options.pump_after_last = false;
    result = run_frame_loop(command, &window, options, [&](int frame) {
      std::size_t carried = 0;
      std::string text;
      // frame > 0 makes the first frame a data frame even with length 0. That frame carries a
      // count of 000000, and the closing frame can only follow it.
      const bool all_sent = window.position == all.size() && frame > 0;
      if (all_sent) {
        char closing[32];
        // The closing frame is the prefix and two kUnitNoMore fields, for example
        // "<01#ETWDBFFFFFFFFFFFF".
        std::snprintf(closing, sizeof closing, "%s%06X%06X", prefix, kUnitNoMore, kUnitNoMore);
        text = closing;
        closing_sent = true;
      } else {
        text = unit_write_frame(prefix, address, all.subspan(window.position), carried);
      }
      if (const int sent = send_frame(command, station, text); sent != plclink::kOk) return sent;
      if (const int classified = command.classify_reply(); classified != plclink::kOk) {
        return classified;
      }
      // The reply to the closing frame is only checked for its echo; it carries no address to
      // follow.
      if (closing_sent) {
        return echoes(command.data(), kUnitWriteEcho) ? plclink::kOk
                                                            : plclink::kErrBadReply;
      }
      const auto answer = parse_unit_answer(command.data(), kUnitWriteEcho);
      if (!answer) return plclink::kErrBadReply;
      // Only an answered frame counts as written.
      window.position += carried;
      // The unit may answer kUnitNoMore before every byte has gone; the write then ends with
      // success and sends no closing frame.
      if (answer->next == kUnitNoMore) return plclink::kOk;
      // The next address comes from the unit; it is not computed from the bytes carried.
      address = answer->next;
      window.open_once(static_cast<std::int32_t>(length));
      return plclink::kMoreFrames;
    });
  }
  if (leaves_unit_in_sequence(result)) QorETAB(&open, static_cast<std::int16_t>(station));
  return result;
}

}  // namespace plccmd
