/*
 * Builds the byte images of the demo's settings files in memory. Most builders start from a
 * zero-filled buffer of the file's size, stamp the current header at offset 0, fill every record
 * with the blank values the matching editor writes, and then overwrite one demo record. The
 * helpers set_text, put and zeroed move raw structs into those buffers with memcpy, so each image
 * has exactly the byte layout of the settingsfiles structs. work_folder.cpp calls the builders
 * through its file table and writes their results. ether_file_image and datalogger_file_image
 * assemble a head, a general record and a list of records of any length.
 */
#include "images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "settingsfiles/default_files.h"
#include "settingsfiles/settingsfiles.h"
#include "mkwork/unit_files.h"

namespace mkwork {

namespace {

using namespace settingsfiles;

// DeviceKinds and device numbers of the demo.
constexpr std::int16_t kSoundTriggerM = 18;  // the sound editor's blank trigger
// Device kind of the weekly and interval timers' output; together with number 0 from the zeroed
// record it gives the R0 pulse of the blank timers.
constexpr std::int16_t kKindR = 1;
constexpr std::int16_t kMacroTriggerM = 18;  // the macro editor's blank devices
constexpr std::int16_t kMacroContactR = 1;
constexpr std::int16_t kMacroEventV = 22;
// Number of blank macro records written, all of them with the same values.
constexpr int kMacroBlankCount = 100;
constexpr std::int16_t kEventKindV = 22;
constexpr std::int16_t kStation = 1;
// Device numbers pack word and bit as word * 16 + bit, so R20 is 32 and V10 is 16; the sheet cells
// and the demo timer use these numbers.
constexpr std::int16_t kRelayR20 = 2 * 16 + 0;  // R20: word 2, bit 0
constexpr std::int16_t kEventV10 = 1 * 16 + 0;  // V10: word 1, bit 0
// One-based record numbers of the demo entries; the builders subtract 1 to find the slot, so
// number 1 lands at the first record.
constexpr std::int16_t kDemoFormula = 1;
constexpr std::int16_t kDemoMessage = 1;
constexpr std::int16_t kDemoBitText = 1;
constexpr std::int16_t kDemoUserFileNumber = 1;
constexpr std::int16_t kDeviceNameDT = 0;  // [FileProcess] word0
// Stored in display_event of every user-file definition, the unused ones and the demo one alike.
constexpr std::int32_t kNoEventLowHalf = 0xFFFF;

// The field is cleared first and at most N - 1 characters are copied, so the text always ends in a
// NUL; a longer text is cut, e.g. "Running" in a 4-byte field becomes "Run".
template <std::size_t N>
void set_text(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Copies the raw bytes of value to byte offset `at`; the caller must size the buffer so that at +
// sizeof value fits.
template <typename T>
void put(Bytes& bytes, std::size_t at, const T& value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Every byte, padding included, starts as 0, so fields a builder does not set are 0 in the written
// image.
template <typename T>
T zeroed() {
  T value;
  std::memset(&value, 0, sizeof value);
  return value;
}

// A file of `size` zero bytes behind the current head.
Bytes headed(std::size_t size) {
  // The header is written over the first bytes; everything behind it stays 0 until a builder puts
  // records there.
  Bytes bytes(size, 0);
  put(bytes, 0, current_header());
  return bytes;
}

template <typename Record>
Bytes headed_records(int count) {
  return headed(sizeof(PlcFileHeader) + sizeof(Record) * static_cast<std::size_t>(count));
}

}  // namespace

Bytes formula_file(const formula::DeviceNames& names) {
  // The whole formula file is one struct: the header, the demo read and write texts in record 1,
  // and the compiled form, after which the struct's raw bytes become the image.
  auto file = std::make_unique<FormulaFile>(zeroed<FormulaFile>());
  file->header = current_header();
  FormulaRecord& demo = file->records[kDemoFormula - 1];
  set_text(demo.read, "X*10/4");
  set_text(demo.write, "X*4/10");
  // Runs after the texts are set, so the compiled data stored in the file matches them.
  formula::compile_all(*file, names);
  const char* begin = reinterpret_cast<const char*>(file.get());
  return Bytes(begin, begin + sizeof *file);
}

Bytes formula_comments() {
  // The comment file has no header: the comment of formula n sits at (n - 1) * sizeof comment.
  Bytes bytes(kFormulaCommentsSize, 0);
  auto comment = zeroed<FormulaComment>();
  set_text(comment.text, "Demo: DT0 in quarters");
  put(bytes, (kDemoFormula - 1) * sizeof comment, comment);
  return bytes;
}

Bytes word_message_file() {
  constexpr int kMessages = 1;
  // The offset where message 2 would start is taken as the file size, so the file ends just after
  // message 1.
  Bytes bytes(word_message_offset(kMessages + 1), 0);
  put(bytes, 0, WordMessageHead{current_header(), kMessages});
  auto message = std::make_unique<WordMessage>(zeroed<WordMessage>());
  set_text(message->comment, "Demo machine states");
  // Every row starts with no background; only the three listed rows are then filled.
  for (MessageRow& row : message->rows) row.background_flag = kNoBackground;
  const struct {
    int value;
    const char* text;
    std::int16_t colour;
    bool background;
    std::int16_t background_colour;
  } rows[] = {
      {0, "Stopped", colour::kBlue, false, 0},
      {1, "Running", colour::kGreen, false, 0},
      {2, "Alarm", colour::kRed, true, colour::kYellow},
  };
  for (const auto& r : rows) {
    // Rows are indexed by the word value they show: 0 is "Stopped", 1 "Running", 2 "Alarm".
    MessageRow& row = message->rows[r.value];
    set_text(row.text, r.text);
    row.colour = r.colour;
    row.background_flag = r.background ? kBackgroundApplies : kNoBackground;
    row.background = r.background_colour;
  }
  put(bytes, word_message_offset(kDemoMessage), *message);
  return bytes;
}

Bytes bit_text_file() {
  Bytes bytes = headed_records<BitTextRecord>(kBitTextCount);
  auto record = zeroed<BitTextRecord>();
  record.on.flag = 1;
  set_text(record.on.text, "ON");
  record.on.colour = colour::kWhite;
  record.on.background = colour::kGreen;
  set_text(record.off.text, "OFF");
  record.off.colour = colour::kBlack;
  // Demo text number 1 goes into the first record, right behind the header; its on side has a
  // background, its off side keeps the zeroed flag.
  put(bytes, sizeof(PlcFileHeader) + (kDemoBitText - 1) * sizeof record, record);
  return bytes;
}

Bytes user_file_file() {
  Bytes bytes = headed(kUserFileSize);
  // A definition not in use, as the file-master editor makes it.
  auto unused = std::make_unique<UserFileDefinition>(zeroed<UserFileDefinition>());
  // Each unused definition is written with one record and the no-event values, as the editor makes
  // them.
  unused->record_quantity = 1;
  set_text(unused->full_event, "-1");
  unused->display_event = kNoEventLowHalf;
  // Every slot from 1 to kUserFileCount gets the unused definition; slot 1 is then overwritten by
  // the demo.
  for (int n = 1; n <= kUserFileCount; ++n) put(bytes, user_file_offset(n), *unused);

  // The demo starts as a copy of the unused definition, so it keeps its full_event and
  // display_event values.
  auto demo = std::make_unique<UserFileDefinition>(*unused);
  set_text(demo->file_name, "DEMO");
  demo->record_quantity = 100;
  demo->write_mode = 1;
  const struct {
    std::int16_t type;
    const char* comment;
  } fields[] = {{field_type::kDate, "Date"},
                {field_type::kTime, "Time"},
                {field_type::kInteger, "DT0"},
                {field_type::kInteger, "DT1"}};
  for (const auto& f : fields) {
    // field_count starts at 0 in the copy and counts up with each field, leaving fields 0 to 3
    // filled and a count of 4.
    UserFileField& field = demo->fields[demo->field_count++];
    field.type = f.type;
    set_text(field.comment, f.comment);
  }
  put(bytes, user_file_offset(kDemoUserFileNumber), *demo);
  return bytes;
}

Bytes user_file_comments() {
  Bytes bytes(kUserFileCommentsSize, 0);
  auto comment = zeroed<UserFileComment>();
  set_text(comment.text, "Demo rows of DT0 and DT1");
  put(bytes, (kDemoUserFileNumber - 1) * sizeof comment, comment);
  return bytes;
}

Bytes relay_file() {
  Bytes bytes(kRelayFileSize, 0);
  put(bytes, 0, RelayFileHead{current_header(), kRelaySets});
  // A new file: every entry node 1 and one word, not read.
  auto entry = zeroed<RelayEntry>();
  entry.node = 1;
  entry.word_count = 1;
  // Every entry of every set starts as the blank entry; only set 0's first entry is then replaced.
  for (int set = 0; set < kRelaySets; ++set) {
    for (int e = 0; e < kRelayEntries; ++e) {
      put(bytes, relay_set_offset(set) + e * sizeof entry, entry);
    }
  }
  // The blank entry is reused, so word_count stays 1; the demo adds the execute flag, the area,
  // the first word and the comment.
  entry.execute = 1;
  entry.node = kStation;
  entry.area = kRelayAreaWR;
  entry.first_word = 10;
  set_text(entry.comment, "Demo: R100-R10F as M0-M15");
  put(bytes, relay_set_offset(0), entry);
  return bytes;
}

Bytes relay_comments() {
  Bytes bytes(kRelayCommentsSize, 0);
  auto comment = zeroed<RelaySetComment>();
  set_text(comment.text, "Local connection");
  put(bytes, 0, comment);
  return bytes;
}

Bytes file_process_file() {
  Bytes bytes = headed(kFileProcessSize);
  auto process = std::make_unique<ProcessRecord>(zeroed<ProcessRecord>());
  process->user_file = kDemoUserFileNumber;
  process->action = kActionValueRow;
  process->item_count = 4;
  // Columns 1 and 2 are the date and the time; 3 and 4 read DT0 and DT1.
  for (int i = 2; i < 4; ++i) {
    ProcessItem& item = process->items[i];
    item.kind = process_item::kDevice;
    item.data_type = process_item::kNumber;
    item.station = kStation;
    item.device_name_number = kDeviceNameDT;
    set_text(item.device_number, i == 2 ? "0" : "1");
    item.word_count = 1;
  }
  // The one process record sits right behind the header; the rest of the file stays zero.
  put(bytes, sizeof(PlcFileHeader), *process);
  return bytes;
}

Bytes file_process_comments() {
  Bytes bytes(kProcessCommentsSize, 0);
  auto comment = zeroed<ProcessComment>();
  set_text(comment.text, "Demo row of DT0 and DT1");
  put(bytes, 0, comment);
  return bytes;
}

// A file-trigger entry as the editor writes it: the device texts (with
// their number parts) in their fields, the words behind them 0.
FileTriggerRecord file_trigger(std::int16_t enabled, const char* trigger, bool notify,
                               const char* message) {
  auto record = zeroed<FileTriggerRecord>();
  record.enabled = enabled;
  // The first letter picks the kind: "M0" gives the relay kind, "V10" the event kind; the text
  // after that letter ("0", "10") goes into trigger_number.
  record.trigger_kind = trigger[0] == 'M' ? kFileTriggerRelay : kFileTriggerEvent;
  record.station = 1;
  set_text(record.trigger_number, trigger + 1);
  set_text(record.trigger_device, trigger);
  // One flag turns on both notifications: relay R0 and event 0.
  record.relay_flag = notify ? 1 : 0;
  record.relay_station = 1;
  set_text(record.relay_name, "R");
  set_text(record.relay_number, "0");
  set_text(record.relay_device, "R0");
  record.event_flag = notify ? 1 : 0;
  set_text(record.event_number, "0");
  set_text(record.message, message);
  return record;
}

// 2000 entries: the editor's default entries (off, M0 notifying by R0 and
// V0) and before them the demo entry, trigger V10 without notifications.
Bytes file_trigger_file() {
  Bytes bytes = headed_records<FileTriggerRecord>(kFileTriggerCount);
  const FileTriggerRecord blank = file_trigger(0, "M0", true, "");
  // Starts at 1 so that slot 0 is left for the demo entry written next.
  for (int n = 1; n < kFileTriggerCount; ++n)
    put(bytes, sizeof(PlcFileHeader) + sizeof(FileTriggerRecord) * n, blank);
  put(bytes, sizeof(PlcFileHeader), file_trigger(1, "V10", false, "Demo row written"));
  return bytes;
}

// 100 blank entries as the macro editor makes them: off, station 1, M0
// notifying by R0 on station 1 and by V0.
Bytes macro_file() {
  Bytes bytes = headed_records<MacroRecord>(kMacroBlankCount);
  auto blank = zeroed<MacroRecord>();
  blank.station = 1;
  blank.trigger_kind = kMacroTriggerM;
  blank.relay_station = 1;
  blank.relay_flag = 1;
  blank.relay_kind = kMacroContactR;
  blank.event_flag = 1;
  blank.event_kind = kMacroEventV;
  for (int n = 0; n < kMacroBlankCount; ++n)
    put(bytes, sizeof(PlcFileHeader) + sizeof(MacroRecord) * n, blank);
  return bytes;
}
// 100 blank entries as the sound editor makes them: not enabled, station
// 1, trigger M0.
Bytes sound_file() {
  // kSoundMin records, all blank.
  Bytes bytes = headed_records<SoundRecord>(kSoundMin);
  auto blank = zeroed<SoundRecord>();
  blank.station = 1;
  blank.trigger_kind = kSoundTriggerM;
  for (int n = 0; n < kSoundMin; ++n) put(bytes, sizeof(PlcFileHeader) + sizeof(SoundRecord) * n, blank);
  return bytes;
}
// 100 blank timers as weektimer makes them: not enabled, 00:00 on no
// weekday, station 1, a pulse on R0.
Bytes weekly_file() {
  Bytes bytes = headed_records<WeeklyRecord>(kWeeklyCount);
  auto blank = zeroed<WeeklyRecord>();
  blank.station = kStation;
  blank.kind = kKindR;
  for (int n = 0; n < kWeeklyCount; ++n)
    put(bytes, sizeof(PlcFileHeader) + sizeof(WeeklyRecord) * n, blank);
  return bytes;
}

Bytes interval_file() {
  Bytes bytes = headed_records<IntervalRecord>(kIntervalCount);
  // The blank timers as velmo makes them: not running, every second,
  // station 1, a pulse on R0; the first is the demo timer.
  auto blank = zeroed<IntervalRecord>();
  blank.interval_seconds = 1;
  blank.station = kStation;
  blank.kind = kKindR;
  // Starts at 1; slot 0 holds the demo timer, which runs every 10 seconds and pulses R20 (number
  // 32).
  for (int n = 1; n < kIntervalCount; ++n)
    put(bytes, sizeof(PlcFileHeader) + sizeof(IntervalRecord) * n, blank);
  auto timer = zeroed<IntervalRecord>();
  timer.running = 1;
  timer.interval_seconds = 10;
  timer.station = kStation;
  timer.kind = kKindR;
  timer.number = kRelayR20;
  timer.output_form = 0;  // a pulse
  set_text(timer.comment, "Demo: pulse R20");
  put(bytes, sizeof(PlcFileHeader), timer);
  return bytes;
}

// 100 blank entries as trigevents makes them: not enabled, M0 on station 1
// from off to on, notifying V0.
Bytes event_trigger_file() {
  Bytes bytes = headed_records<TriggerRecord>(kEventTriggerBlock);
  auto blank = zeroed<TriggerRecord>();
  // Device code 18, the same code the sound builder uses for its M trigger.
  blank.device_code = kSoundTriggerM;
  blank.station = kStation;
  blank.event_kind = kEventKindV;
  for (int n = 0; n < kEventTriggerBlock; ++n)
    put(bytes, sizeof(PlcFileHeader) + sizeof(TriggerRecord) * n, blank);
  return bytes;
}

// The file of a new installation, as appstarter writes it when it starts
// without one.
Bytes app_start_file() {
  // Bytes copied one to one from the default file's text.
  const std::string bytes = default_win_exec_file();
  return Bytes(bytes.begin(), bytes.end());
}

// The files of a new installation, as the Ethernet station and modem
// editors write them when they start without one.
Bytes ether_file() {
  const std::string bytes = default_ether_file();
  return Bytes(bytes.begin(), bytes.end());
}

Bytes modem_file() {
  const std::string bytes = default_modem_file();
  return Bytes(bytes.begin(), bytes.end());
}

Bytes station_selection_file() {
  Bytes bytes(kStationSelectionSize, 0);
  auto head = zeroed<StationSelectionHead>();
  std::memcpy(head.version, kFileVersion, kVersionChars);
  put(bytes, 0, head);
  auto block = zeroed<StationSelectionBlock>();
  // Indexed by station number: selected[1] marks station 1 and selected[0] stays 0.
  block.selected[kStation] = 1;
  put(bytes, station_block_offset(0), block);
  return bytes;
}

Bytes datalogger_file() {
  // No units, reception off, requests at the first data register; a caller
  // is waited for up to the units' own answer wait.
  auto general = zeroed<DataLoggerGeneralRecord>();
  general.register_offset = 0;
  general.reception = 0;
  general.informing = 0;
  // An empty unit list gives a file of only the head and the general record.
  const std::string bytes = datalogger_file_image(general, {});
  return Bytes(bytes.begin(), bytes.end());
}

// The event state file is all zero bytes.
Bytes event_state_file() { return Bytes(kEventStateSize, 0); }

Bytes sheet_definitions_file() {
  struct Cell {
    std::int16_t type;
    const char* device;
    std::int16_t number;
    std::int16_t format;
    std::int16_t definition;
  };
  const Cell cells[] = {
      {sheet_record::kWord, "DT", 0, sheet_record::kFormatValue, kDemoFormula},
      {sheet_record::kWord, "DT", 1, sheet_record::kFormatMessage, kDemoMessage},
      {sheet_record::kContact, "R", kRelayR20, 0, kDemoBitText},
      {sheet_record::kEvent, "V", kEventV10, 0, kDemoBitText},
      {sheet_record::kStationState, "", 0, 0, kDemoBitText},
  };
  // Five cells, so the file holds the head and five records.
  constexpr std::int16_t kCount = sizeof cells / sizeof cells[0];
  Bytes bytes(sizeof(SheetDefinitionsHead) + kCount * sizeof(SheetDefinitionRecord), 0);
  auto head = zeroed<SheetDefinitionsHead>();
  head.count = kCount;
  put(bytes, 0, head);
  for (std::int16_t i = 0; i < kCount; ++i) {
    auto record = zeroed<SheetDefinitionRecord>();
    record.type = cells[i].type;
    record.station = kStation;
    // The device text fills at most the field, with no terminator if it fills it; the
    // station-state cell's empty text copies nothing and leaves the field zero.
    std::memcpy(record.device, cells[i].device,
                std::min(std::strlen(cells[i].device), sizeof record.device));
    record.number = cells[i].number;
    record.format = cells[i].format;
    // Only word cells read a word; the contact, event and station-state cells keep 0.
    record.word_count = cells[i].type == sheet_record::kWord ? 1 : 0;
    record.definition = cells[i].definition;
    // Cell i goes to row 2 + i, e.g. the first cell to row 2 and the fifth to row 6.
    record.cell1 = static_cast<std::int16_t>(2 + i);  // rows 2 to 6 of column 2
    record.cell2 = 2;
    put(bytes, sizeof head + i * sizeof record, record);
  }
  return bytes;
}

// Fixed INI text with CRLF line ends, written as the work folder's INI.
std::string work_ini() {
  return "[TIME]\r\nDISPTIME=10\r\nPCLKTIME=10\r\nFILETIME=10\r\nVBATIME=10\r\n"
         "[ETC]\r\nWMUSERST=100\r\nRoot=0\r\nETHERUNIT=0\r\nREADCMD=0\r\n"
         "[PLC]\r\nAUTORECO=0\r\nRECOTIME=5\r\nPLUSTIME=5\r\n"
         "[EVENT]\r\nSAVENO=100\r\n"
         "[SYSTEM]\r\nPCTYPE=0\r\n"
         "[MODEM65]\r\nMODE=0\r\n"
         "[RECPLC]\r\nRECMODE=0\r\nRECTIME=0\r\nRECEVENT=0\r\n"
         "[Excel]\r\nShiftJisReverse=0\r\n"
         "[SERVER]\r\nSERVERMODE=0\r\n"
         "[ALARM]\r\nMODE=0\r\n"
         "[ETHERLOCAL]\r\nROOT=0\r\n";
}

}  // namespace mkwork

namespace mkwork {

// Head at offset 0, the general record right behind it, the stations from kEtherStationsOffset;
// any bytes between the general record's end and that offset stay zero.
std::string ether_file_image(const settingsfiles::EtherGeneralRecord& general,
                             const std::vector<settingsfiles::EtherStationRecord>& stations) {
  using namespace settingsfiles;
  std::string bytes(kEtherStationsOffset + stations.size() * sizeof(EtherStationRecord), '\0');
  const PlcFileHeader head = current_header();
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + sizeof head, &general, sizeof general);
  // Skipped for an empty list, whose data() may be null, which memcpy must not receive.
  if (!stations.empty()) {
    std::memcpy(bytes.data() + kEtherStationsOffset, stations.data(), stations.size() * sizeof(EtherStationRecord));
  }
  return bytes;
}

std::string datalogger_file_image(const settingsfiles::DataLoggerGeneralRecord& general,
                                  const std::vector<settingsfiles::DataLoggerUnitRecord>& units) {
  using namespace settingsfiles;
  DataLoggerHead head{};
  std::memcpy(head.mark, "PLC", sizeof head.mark);
  std::memcpy(head.version, kFileVersion, sizeof head.version);
  head.limit = kDataLoggerLimit;
  // The count is stored as a 16-bit number.
  head.unit_count = static_cast<std::int16_t>(units.size());
  // Head, general record and units sit back to back with no gaps.
  std::string bytes(sizeof head + sizeof general + units.size() * sizeof(DataLoggerUnitRecord), '\0');
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + sizeof head, &general, sizeof general);
  if (!units.empty()) {
    std::memcpy(bytes.data() + sizeof head + sizeof general, units.data(), units.size() * sizeof(DataLoggerUnitRecord));
  }
  return bytes;
}

}  // namespace mkwork
