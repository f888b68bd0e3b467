/*
 * Carries out the conversion steps on a file's bytes. chain_for_class picks the ordered steps of a
 * version class, apply_step sends each one to its function, and kSteps gives each step's file and
 * failure message. Most steps tell layouts apart by exact size and answer already_done or
 * unknown_layout with the storage emptied; otherwise they build the new file in the caller's
 * storage. After the chain, in_current_layout checks a file against its final size and stamped
 * writes "2.8" into its head.
 */
#include "layouts/conversions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "layouts/versions.h"

namespace convtool {
namespace {

using namespace sizes;
using Kind = StepOutcome::Kind;

// Little-endian, low byte first: 1 becomes 01 00 and -1 becomes FF FF. Both bytes must already
// exist in `bytes`.
void put_i16(std::string& bytes, std::size_t offset, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<char>(u & 0xFF);
  bytes[offset + 1] = static_cast<char>(u >> 8);
}

// No NUL goes after the text, so the field must already be zero past it.
void put_text(std::string& bytes, std::size_t offset, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Copies the NUL-terminated text of the old field (at most `field` bytes,
// its NUL included) into the new record: a text that fills its field
// without a NUL ends there and never runs into the next field.
void copy_text(std::string& to, std::size_t to_offset, std::string_view from,
               std::size_t from_offset, std::size_t field) {
  const std::string_view old = from.substr(from_offset, field);
  const std::size_t nul = old.find('\0');
  // A NUL at 2 copies 3 bytes, the terminator included; with no NUL the whole field is copied.
  const std::size_t n = nul == std::string_view::npos ? old.size() : nul + 1;
  std::copy_n(old.begin(), n, to.begin() + static_cast<std::ptrdiff_t>(to_offset));
}

void copy_bytes(std::string& to, std::size_t to_offset, std::string_view from,
                std::size_t from_offset, std::size_t count) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(from_offset), count,
              to.begin() + static_cast<std::ptrdiff_t>(to_offset));
}

// The head a work-copy step writes: the old version text (bytes 0 to 7)
// until the stamping; bytes 8 and 9 stay zero, as the new layouts read
// them.
void copy_version_text(std::string& to, std::string_view from) { copy_bytes(to, 0, from, 0, 8); }

// A step builds its new file in the storage it is given; an outcome
// without a new file hands the storage back empty.
StepOutcome converted(std::string bytes) { return {Kind::converted, std::move(bytes)}; }
StepOutcome done(std::string storage) {
  storage.clear();
  return {Kind::already_done, std::move(storage)};
}
StepOutcome unknown(std::string storage) {
  storage.clear();
  return {Kind::unknown_layout, std::move(storage)};
}

// ---------------------------------------------------------------- W_WRDMSG.PLC

constexpr std::size_t kMessageTextField = 34;
// A message body is a 34-byte text and then 38-byte entries: 34 + 38 × 4,097 = 155,720, the body
// size.
constexpr std::size_t kMessageEntry = 38;
constexpr std::size_t kEmptyEntryMark = 33;  // 0xFF here: an entry without a text
constexpr std::size_t kMessageEntries = 4097;

// Inserts one empty 38-byte entry right after each record's text, so a record of 34 + 100 × 38 =
// 3,834 bytes becomes 34 + 101 × 38 = 3,872.
StepOutcome widen_messages(std::string_view file, std::string out) {
  // Either later layout is past this step, so running the chain again on a converted folder leaves
  // this file alone.
  if (file.size() == kMessageOldFile || file.size() == kMessageFile) return done(std::move(out));
  if (file.size() != kMessageOldestFile) return unknown(std::move(out));
  out.assign(kMessageOldFile, '\0');
  copy_version_text(out, file);
  for (std::size_t r = 0; r < kMessages; ++r) {
    const std::size_t from = 10 + r * kMessageOldestRecord;
    const std::size_t to = 10 + r * kMessageOldRecord;
    copy_text(out, to, file, from, kMessageTextField);
    out[to + kMessageTextField + kEmptyEntryMark] = static_cast<char>(0xFF);
    // The other 3,800 bytes of the old record move down one entry, to 72 bytes into the new
    // record.
    copy_bytes(out, to + kMessageTextField + kMessageEntry, file, from + kMessageTextField,
               kMessageOldestRecord - kMessageTextField);
  }
  return converted(std::move(out));
}

// A message body of empty entries: its old record is copied over its front.
const std::string& blank_message_body() {
  // Built on the first call and kept for the rest of the run, since each of the 100 records uses
  // it.
  static const std::string body = [] {
    std::string b(kMessageBody, '\0');
    for (std::size_t k = 0; k < kMessageEntries; ++k) {
      // Byte 33 of each of the 4,097 entries gets the empty mark, the same byte widen_messages
      // marks in its inserted entry.
      b[kMessageTextField + kMessageEntry * k + kEmptyEntryMark] = static_cast<char>(0xFF);
    }
    return b;
  }();
  return body;
}

// The blank body is appended and the 3,872-byte old record copied over its front, so the text and
// 101 entries keep their place and entries 101 to 4,096 stay empty: 12 + 100 × 155,720 =
// 15,572,012 bytes.
StepOutcome message_bodies(std::string_view file, std::string out) {
  if (file.size() == kMessageFile) return done(std::move(out));
  if (file.size() != kMessageOldFile) return unknown(std::move(out));
  const std::string& body = blank_message_body();
  out.clear();
  out.reserve(kMessageFile);
  // The new 12-byte head: the 8 version bytes, two zero bytes, and the record count 100 at bytes
  // 10 and 11.
  out.append(file.substr(0, 8));
  out.append(4, '\0');
  put_i16(out, 10, static_cast<std::int16_t>(kMessages));
  for (std::size_t r = 0; r < kMessages; ++r) {
    const std::size_t at = out.size();
    out.append(body);
    copy_bytes(out, at, file, 10 + r * kMessageOldRecord, kMessageOldRecord);
  }
  return converted(std::move(out));
}

// ---------------------------------------------------------------- W_USRFFL.PLC

constexpr std::size_t kValueText = 264;
constexpr std::size_t kValueField = 4;
constexpr std::size_t kMarkedEntries = 100;

// Empty means the 4 bytes spell None exactly or the first byte is NUL.
bool marked_empty(std::string_view value) { return value == "None" || value[0] == '\0'; }

StepOutcome mark_empty_values(std::string_view file, std::string out) {
  if (file.size() >= 10 && version_class(file.substr(0, 10)) == kClassCurrent) return done(std::move(out));
  // The first 100 entries must be whole: at least 10 + 100 × 24,354 = 2,435,410 bytes.
  if (file.size() < 10 + kMarkedEntries * kFileMasterEntry) return unknown(std::move(out));
  // The value field lies 264 bytes into an entry, after the 10-byte head: entry 0's starts at 274.
  const auto value_at = [](std::size_t n) { return 10 + n * kFileMasterEntry + kValueText; };
  // The file is copied only when a value is to be marked.
  std::size_t n = 0;
  while (n < kMarkedEntries && !marked_empty(file.substr(value_at(n), kValueField))) ++n;
  // With no empty value among the 100 the step answers already_done and copies nothing.
  if (n == kMarkedEntries) return done(std::move(out));
  out.assign(file);
  // Marking resumes at the first empty value found; each empty one is zeroed over its 4 bytes and
  // gets "-1" with a NUL after it. Entries past the 100th are never looked at.
  for (; n < kMarkedEntries; ++n) {
    const std::size_t at = value_at(n);
    if (marked_empty(file.substr(at, kValueField))) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), kValueField, '\0');
      put_text(out, at, "-1");
    }
  }
  return converted(std::move(out));
}

// ---------------------------------------------------------------- W_PCUNIT.PLC

constexpr std::size_t kStationTextField = 88;
// In a 360-byte entry the flags follow the 88-byte text directly; in a 504-byte entry they start 4
// bytes later.
constexpr std::size_t kStationFlagsFrom = 88;
constexpr std::size_t kStationFlagsTo = 92;
constexpr std::size_t kStationFlags = 256;

// Builds the 504-byte layout directly, so the later widening from 364 bytes finds it done. Only
// the text and the 256 flag bytes are carried over; every other byte of the new entry is zero.
StepOutcome widen_stations_360(std::string_view file, std::string out) {
  if (file.size() == kStationOldFile || file.size() == kStationFile) return done(std::move(out));
  // The last entry may be missing: it becomes a zero entry.
  if (file.size() < kStationOldestFile - kStationOldestEntry || file.size() > kStationOldestFile) {
    return unknown(std::move(out));
  }
  out.assign(kStationFile, '\0');
  copy_bytes(out, 0, file, 0, 8);
  for (std::size_t e = 0; e < kStations; ++e) {
    const std::size_t from = 8 + e * kStationOldestEntry;
    // An entry cut short stops the copy; it and any after it stay zero.
    if (from + kStationOldestEntry > file.size()) break;
    const std::size_t to = 8 + e * kStationEntry;
    copy_text(out, to, file, from, kStationTextField);
    copy_bytes(out, to + kStationFlagsTo, file, from + kStationFlagsFrom, kStationFlags);
  }
  return converted(std::move(out));
}

StepOutcome widen_stations_364(std::string_view file, std::string out) {
  if (file.size() == kStationFile) return done(std::move(out));
  if (file.size() != kStationOldFile) return unknown(std::move(out));
  out.assign(kStationFile, '\0');
  copy_bytes(out, 0, file, 0, 8);
  for (std::size_t e = 0; e < kStations; ++e) {
    const std::size_t from = 8 + e * kStationOldEntry;
    const std::size_t to = 8 + e * kStationEntry;
    // The first 348 bytes keep their place and the last 16 move to 488, so bytes 348 to 487 stay
    // zero: 348 + 140 + 16 = 504.
    copy_bytes(out, to, file, from, 348);
    copy_bytes(out, to + 488, file, from + 348, 16);
  }
  return converted(std::move(out));
}

// ---------------------------------------------------------------- W_ZEROR.PLC

StepOutcome widen_modem_entries(std::string_view file, std::string out) {
  // Two zero bytes go in at 170 of each site entry, so every field after the 128 station bytes
  // moves 2 later: 15,024 bytes become 15,152.
  if (file.size() == kModemFile) return done(std::move(out));
  if (file.size() != kModemOldFile) return unknown(std::move(out));
  out.assign(kModemFile, '\0');
  copy_version_text(out, file);
  copy_bytes(out, 10, file, 10, kModemGeneral);
  for (std::size_t e = 0; e < kModemSites; ++e) {
    const std::size_t from = 10 + kModemGeneral + e * kModemOldEntry;
    const std::size_t to = 10 + kModemGeneral + e * kModemEntry;
    copy_bytes(out, to, file, from, 20);
    copy_text(out, to + 20, file, from + 20, 22);          // telephone
    copy_bytes(out, to + 42, file, from + 42, 128);        // stations 0 to 63; 64 stays 0
    copy_bytes(out, to + 172, file, from + 170, 12);       // notify contact and event
    copy_text(out, to + 184, file, from + 182, 42);        // comment
    copy_text(out, to + 226, file, from + 224, 10);
  }
  return converted(std::move(out));
}

// ---------------------------------------------------------------- the tables grown to their limit

std::string blank_file_master() {
  // A blank file-master entry of 24,354 bytes; its value field at 264 gets "-1", as
  // mark_empty_values writes into empty ones.
  std::string entry(kFileMasterEntry, '\0');
  put_i16(entry, 258, 1);
  put_text(entry, kValueText, "-1");
  put_i16(entry, 272, -1);
  return entry;
}

std::string blank_file_event() {
  // An event entry is a 16-byte front and 256 items of 40 bytes: 16 + 256 × 40 = 10,256.
  std::string entry(10256, '\0');
  for (std::size_t item = 0; item < 256; ++item) {
    const std::size_t at = 16 + item * 40;
    put_i16(entry, at + 6, 1);
    put_text(entry, at + 10, "0");
    put_i16(entry, at + 18, 1);
  }
  return entry;
}

std::string blank_file_trigger() {
  std::string entry(110, '\0');
  put_i16(entry, 4, 1);
  put_text(entry, 6, "0");
  put_text(entry, 12, "M0");
  put_i16(entry, 20, 1);
  put_i16(entry, 22, 1);
  put_text(entry, 26, "R");
  put_text(entry, 28, "0");
  put_text(entry, 34, "R0");
  put_text(entry, 44, "0");
  return entry;
}

// Entries are counted from the start of the file, its head included, so
// that a file of a head and n entries counts n; the blanks go to its end.
StepOutcome grow(std::string_view file, const std::string& blank, std::size_t limit, std::string out) {
  // The count includes the head: a W_USRREC.PLC of 10 + 300 × 24 = 7,210 bytes counts 300, and 300
  // blanks bring it to 14,410. An empty file gets the whole limit of blanks; a file at or over the
  // limit is never shortened.
  const std::size_t count = file.size() / blank.size();
  if (count >= limit) return done(std::move(out));
  out.clear();
  out.reserve(file.size() + (limit - count) * blank.size());
  out.append(file);
  for (std::size_t n = count; n < limit; ++n) out.append(blank);
  return converted(std::move(out));
}

// ---------------------------------------------------------------- W_RELAY.PLC

StepOutcome widen_relays(std::string_view file, std::string out) {
  if (file.size() == kRelayFile) return done(std::move(out));
  if (file.size() != kRelayOldFile) return unknown(std::move(out));
  // The blank records that complete a block, made once for all blocks.
  std::string blanks;
  // Each block goes from 100 to 600 records: 500 blank records of 102 bytes, each with 1 at bytes
  // 2 and 8.
  blanks.reserve((kRelayRecords - kRelayOldRecords) * kRelayRecord);
  for (std::size_t r = kRelayOldRecords; r < kRelayRecords; ++r) {
    const std::size_t at = blanks.size();
    blanks.append(kRelayRecord, '\0');
    put_i16(blanks, at + 2, 1);
    put_i16(blanks, at + 8, 1);
  }
  out.clear();
  out.reserve(kRelayFile);
  // The 12-byte head is kept; each of the 65 blocks is then its 10,200 old bytes and 51,000 blank
  // bytes, 3,978,012 in all.
  out.append(file.substr(0, 12));
  for (std::size_t b = 0; b < kRelayBlocks; ++b) {
    out.append(file.substr(12 + b * kRelayOldRecords * kRelayRecord, kRelayOldRecords * kRelayRecord));
    out.append(blanks);
  }
  return converted(std::move(out));
}

// One entry for each of the 13 Step values, which step_info needs, since it dereferences the
// search result unchecked. A file can belong to more than one step.
constexpr std::array<StepInfo, 13> kSteps{{
    {Step::widen_messages, "W_WRDMSG.PLC", FailureMessage::read},
    {Step::mark_empty_values, "W_USRFFL.PLC", FailureMessage::read},
    {Step::widen_stations_360, "W_PCUNIT.PLC", FailureMessage::read},
    {Step::widen_modem_entries, "W_ZEROR.PLC", FailureMessage::read},
    {Step::message_bodies, "W_WRDMSG.PLC", FailureMessage::read},
    {Step::grow_file_master, "W_USRFFL.PLC", FailureMessage::write},
    {Step::grow_file_master_comments, "W_USRFFL.CMT", FailureMessage::write},
    {Step::grow_file_events, "W_FSRKFL.PLC", FailureMessage::write},
    {Step::grow_file_event_comments, "W_FSRKFL.CMT", FailureMessage::write},
    {Step::grow_file_triggers, "W_FLTRIG.PLC", FailureMessage::write},
    {Step::grow_records, "W_USRREC.PLC", FailureMessage::write},
    {Step::widen_relays, "W_RELAY.PLC", FailureMessage::write},
    {Step::widen_stations_364, "W_PCUNIT.PLC", FailureMessage::write},
}};

}  // namespace

const StepInfo& step_info(Step step) {
  return *std::find_if(kSteps.begin(), kSteps.end(), [step](const StepInfo& s) { return s.step == step; });
}

std::vector<Step> chain_for_class(int version_class) {
  // The table steps of classes 5 to 7. The widening from 364 bytes stays in
  // every chain: after the widening from 360 bytes it finds the current
  // layout and leaves the file alone.
  const std::vector<Step> tables{
      Step::grow_file_master,   Step::grow_file_master_comments, Step::grow_file_events,
      Step::grow_file_event_comments, Step::grow_file_triggers, Step::grow_records,
      Step::widen_relays,       Step::widen_stations_364};
  std::vector<Step> chain;
  // Classes 1 and 2 run all 13 steps; class 3 starts at the 360-byte station widening (11 steps);
  // class 4 adds only the message bodies (9); classes 5 to 7 run the 8 table steps alone.
  switch (version_class) {
    case 1:
    case 2:
      chain = {Step::widen_messages, Step::mark_empty_values, Step::widen_stations_360,
               Step::widen_modem_entries, Step::message_bodies};
      break;
    case 3:
      chain = {Step::widen_stations_360, Step::widen_modem_entries, Step::message_bodies};
      break;
    case 4:
      chain = {Step::message_bodies};
      break;
    case 5:
    case 6:
    case 7:
      break;
    default:
      // A current folder may still hold a relay file of the 100-record
      // layout; one of 600 records is recognised and never widened again.
      return {Step::widen_relays};
  }
  chain.insert(chain.end(), tables.begin(), tables.end());
  return chain;
}

StepOutcome apply_step(Step step, std::string_view file) { return apply_step(step, file, std::string()); }

StepOutcome apply_step(Step step, std::string_view file, std::string storage) {
  switch (step) {
    case Step::widen_messages: return widen_messages(file, std::move(storage));
    case Step::mark_empty_values: return mark_empty_values(file, std::move(storage));
    case Step::widen_stations_360: return widen_stations_360(file, std::move(storage));
    case Step::widen_modem_entries: return widen_modem_entries(file, std::move(storage));
    case Step::message_bodies: return message_bodies(file, std::move(storage));
    // These limits match the entry counts in_current_layout requires of the same files: 600
    // file-master entries, 2,000 event and trigger entries.
    case Step::grow_file_master: return grow(file, blank_file_master(), 600, std::move(storage));
    case Step::grow_file_master_comments: return grow(file, std::string(33, '\0'), 600, std::move(storage));
    case Step::grow_file_events: return grow(file, blank_file_event(), 2000, std::move(storage));
    case Step::grow_file_event_comments: return grow(file, std::string(33, '\0'), 2000, std::move(storage));
    case Step::grow_file_triggers: return grow(file, blank_file_trigger(), 2000, std::move(storage));
    case Step::grow_records: return grow(file, std::string(24, '\0'), 600, std::move(storage));
    case Step::widen_relays: return widen_relays(file, std::move(storage));
    case Step::widen_stations_364: return widen_stations_364(file, std::move(storage));
  }
  // Reached only for a value outside the listed steps, which then reads as a failure.
  return unknown(std::move(storage));
}

// Stamped writes the version of these three at byte 3; the names must match exactly, case
// included.
bool has_plc_mark(std::string_view name) {
  return name == "W_MAILDATA.PLC" || name == "W_DLUDATA.PLC" || name == "W_FTPDL.PLC";
}

bool in_current_layout(std::string_view name, std::string_view file) {
  const std::size_t size = file.size();
  if (name == "W_WRDMSG.PLC") return size == kMessageFile;
  // Entries are counted as grow counts them, head included, so a file grow has filled passes.
  if (name == "W_USRFFL.PLC") return size / kFileMasterEntry >= 600;
  if (name == "W_FLTRIG.PLC") return size / 110 >= 2000;
  if (name == "W_FSRKFL.PLC") return size / 10256 >= 2000;
  if (name == "W_RELAY.PLC") return size == kRelayFile;
  if (name == "W_PCUNIT.PLC") return size == kStationFile;
  if (name == "W_ZEROR.PLC") return size == kModemFile;
  // The other files keep one layout through every version: a whole head
  // is all they need.
  return size >= 8;
}

// Works on a copy and never touches bytes past 7: the PLC-marked files keep bytes 0 to 2 and get
// "2.8" and two NULs at 3 to 7; the others get "2.8" and five NULs over bytes 0 to 7.
std::string stamped(std::string_view name, std::string_view file) {
  std::string out(file);
  if (out.size() < 8) return out;
  if (has_plc_mark(name)) {
    std::memcpy(out.data() + 3, "2.8\0\0", 5);
  } else {
    std::memcpy(out.data(), "2.8\0\0\0\0\0", 8);
  }
  return out;
}

}  // namespace convtool
