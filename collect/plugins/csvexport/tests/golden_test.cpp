// Every export kind against its golden CSV file, made from the fixture
// writer's files and records with the edge cases of each kind patched in;
// and Python's csv module (its default dialect, the Japanese code page)
// reads each golden file back to the cells a user sees in a spreadsheet.
//
// PLCSUITE_UPDATE_GOLDEN=1 rewrites the golden files from the export.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "csvexport/csv_file_out.h"
#include "csvexport/mail_data.h"
#include "export_world.h"
#include "platform/text.h"
#include "testsupport/child.h"

namespace {

using namespace csvexport_test;
namespace sf = settingsfiles;
namespace kind = csvexport::kind;

// Work-folder record files start with this header, so record i of a file lies at kHead + i *
// sizeof(record); index 1 is the record the CSV numbers 2.
constexpr std::size_t kHead = sizeof(sf::PlcFileHeader);
// Holds the golden CSV files and the read_cells.py script that reads them back.
const fs::path kGolden = CSVEXPORT_GOLDEN;

// ---- the fixtures of each kind ----------------------------------------

void patch_bit_texts(const ExportWorld& w) {
  // Zero-initialised, so every field not set below stays 0. Written over record index 1, it
  // becomes row 2 ("  2"). The quoted text keeps its inner quotes behind a leading apostrophe,
  // kRed shows as "Red", and the background 9 leaves its cell empty.
  sf::BitTextRecord quoted{};
  quoted.on.flag = 1;
  set_text(quoted.on.text, "He said \"hi\", ok");
  quoted.on.colour = sf::colour::kRed;
  quoted.on.background = 9;  // no colour of ours
  w.patch("W_BITCHR.PLC", kHead + 1 * sizeof quoted, quoted);
  // Record index 3 becomes row 3 ("  4"); the golden file has no row for record 3. With only the
  // off flag set, the empty on text still gives "'" and the on colours stay empty. The off side
  // shows its colour 0 as "Black" beside the white background.
  sf::BitTextRecord flag_only{};
  flag_only.off.flag = 1;
  flag_only.off.background = sf::colour::kWhite;
  w.patch("W_BITCHR.PLC", kHead + 3 * sizeof flag_only, flag_only);
}

// Appends two zeroed WordMessage blocks and sets the 16-bit count at offset 10 to 3 so the export
// sees them. Message 2 yields row 5, while the all-empty message 3 yields no row, which is why the
// file has 6 lines.
void patch_word_messages(const ExportWorld& w) {
  // Messages 2 (a comment alone) and 3 (nothing) follow the demo message.
  std::string bytes = testsupport::read_file(w.file("W_WRDMSG.PLC"));
  // The memset also clears padding, so every appended byte is defined and the exported output
  // cannot depend on leftover memory.
  auto message = std::make_unique<sf::WordMessage>();
  std::memset(message.get(), 0, sizeof *message);
  set_text(message->comment, "Comment only, no values");
  bytes.append(reinterpret_cast<const char*>(message.get()), sizeof *message);
  std::memset(message.get(), 0, sizeof *message);
  bytes.append(reinterpret_cast<const char*>(message.get()), sizeof *message);
  testsupport::write_file(w.file("W_WRDMSG.PLC"), bytes);
  w.patch("W_WRDMSG.PLC", 10, std::int16_t{3});
  // This row sits at index 4096 of the demo message's row table and shows as row 4 with value
  // "4096". Its colour reads "Cyan", and the background -2 leaves that cell empty.
  sf::MessageRow row{};
  set_text(row.text, "Valve \"A\", open");
  row.background_flag = sf::kBackgroundApplies;
  row.colour = sf::colour::kCyan;
  row.background = -2;
  w.patch("W_WRDMSG.PLC", sf::word_message_offset(1) + 34 + 4096 * sizeof row, row);
}

// Formula comment index 1 becomes row 2 ("  2"); with no formula, its two formula cells hold only
// the apostrophe.
void patch_formulas(const ExportWorld& w) {
  sf::FormulaComment comment{};
  set_text(comment.text, "Only a \"comment\", no formula");
  w.patch("W_WRDCAL.CMT", 1 * sizeof comment, comment);
}

void patch_user_files(const ExportWorld& w) {
  // The definition at user_file_offset(2) and the comment at index 1 both end up as No. 2 in row
  // 5. Each field takes its own line: field 1 shares row 5 with the file's cells, field 2 is row 6
  // and field 3 is row 7, with the file cells left empty on those field lines.
  auto definition = std::make_unique<sf::UserFileDefinition>();
  std::memset(definition.get(), 0, sizeof *definition);
  set_text(definition->file_name, "rows, daily.csv");
  definition->record_quantity = 500;
  // write_mode 1, when_full 1 and decimals 2 appear in row 5 as "Newest last", "Stop" and "2".
  definition->write_mode = 1;
  definition->when_full = 1;
  set_text(definition->full_event, "12");
  definition->decimals = 2;
  definition->display_event = 0xFFFF;  // none
  definition->field_count = 3;
  definition->fields[0].type = sf::field_type::kText;
  set_text(definition->fields[0].comment, "Lot, number");
  // A field of type kNone keeps only its number "2" in row 6; its type and comment cells stay
  // empty.
  definition->fields[1].type = sf::field_type::kNone;
  definition->fields[2].type = sf::field_type::kReal;
  set_text(definition->fields[2].comment, "Weight");
  w.patch("W_USRFFL.PLC", sf::user_file_offset(2), *definition);
  sf::UserFileComment comment{};
  set_text(comment.text, "Three fields");
  w.patch("W_USRFFL.CMT", 1 * sizeof comment, comment);
}

void patch_file_processes(const ExportWorld& w) {
  // Process index 1 with action 7 and file trigger index 1 together make row 5 ("2"). Action 7
  // shows as "Delete .1" and the disabled trigger as "Invalid".
  auto process = std::make_unique<sf::ProcessRecord>();
  std::memset(process.get(), 0, sizeof *process);
  process->action = 7;
  w.patch("W_FSRKFL.PLC", kHead + 1 * sizeof *process, *process);
  sf::FileTriggerRecord trigger{};
  trigger.enabled = 0;
  trigger.trigger_kind = sf::kFileTriggerRelay;
  set_text(trigger.trigger_number, "33");
  trigger.relay_flag = 1;
  trigger.relay_station = 3;
  // Two bytes without a NUL. The golden cell "3 R  - 20" shows the station, then both name bytes,
  // then the relay number.
  std::memcpy(trigger.relay_name, "R ", 2);
  set_text(trigger.relay_number, "20");
  trigger.event_flag = 1;
  set_text(trigger.event_number, "15");
  set_text(trigger.message, "Rotated, \"daily\"");
  w.patch("W_FlTrig.plc", kHead + 1 * sizeof trigger, trigger);

  // Process index 2 is rebuilt from zero and becomes rows 6 and 7 ("3"), one line per item. Action
  // 12 leaves its cell empty and item 1 is the fixed text "A, B". Item 2 shows conversion 4 as
  // "Message 4", then station "  2", an empty device-name cell for 9, then "100" and word count "
  // 1".
  std::memset(process.get(), 0, sizeof *process);
  process->user_file = 1;
  process->action = 12;  // no action of ours
  process->item_count = 2;
  process->items[0].kind = sf::process_item::kFixedText;
  set_text(process->items[0].fixed_text, "A, B");
  process->items[1].kind = sf::process_item::kDevice;
  process->items[1].data_type = sf::process_item::kMessage;
  process->items[1].conversion = 4;
  process->items[1].station = 2;
  process->items[1].device_name_number = 9;  // no device name of ours
  set_text(process->items[1].device_number, "100");
  process->items[1].word_count = 1;
  w.patch("W_FSRKFL.PLC", kHead + 2 * sizeof *process, *process);
  sf::ProcessComment comment{};
  set_text(comment.text, "Fixed text and a message");
  w.patch("W_FSRKFL.CMT", 2 * sizeof comment, comment);
}

// Relay entries go straight into the work file. Row 2 is set 0's entry 3 and row 3 is set 1's
// entry 2, each with node "  4" and word count " 2".
void patch_relays(const ExportWorld& w) {
  // Set 1: its first entry is not read, its second is.
  sf::RelayEntry entry{};
  entry.execute = 1;
  entry.node = 4;
  entry.area = sf::kRelayAreaWL;
  entry.first_word = 5;
  entry.word_count = 2;
  set_text(entry.comment, "Second, entry");
  w.patch("W_RELAY.PLC", sf::relay_set_offset(1) + 1 * sizeof entry, entry);
  // entry is reused, so execute, node and word_count carry over from the first patch. Area 7
  // empties the combined area-and-word cell, so first_word 9 never appears.
  entry.area = 7;  // no area of ours
  entry.first_word = 9;
  set_text(entry.comment, "Odd area");
  w.patch("W_RELAY.PLC", sf::relay_set_offset(0) + 2 * sizeof entry, entry);
  sf::RelaySetComment comment{};
  set_text(comment.text, "Site one");
  w.patch("W_RELAY.CMT", 1 * sizeof comment, comment);
}

// ---- the caller's records ----------------------------------------------

int run_file_triggers(ExportWorld& w, const std::string& name) {
  // Here the export takes its records from the caller, not from the file. All kFileTriggerCount
  // records are read after the head and only index 1 is changed in memory. That record becomes row
  // 2 ("   2") with "On", "M-12", "0 L  - 7" and "V 30".
  auto records = w.records<sf::FileTriggerRecord>("W_FlTrig.plc", kHead, sf::kFileTriggerCount);
  sf::FileTriggerRecord& r = records[1];
  r.enabled = 1;
  r.trigger_kind = sf::kFileTriggerRelay;
  set_text(r.trigger_number, "12");
  r.relay_flag = 1;
  r.relay_station = 0;
  std::memcpy(r.relay_name, "L ", 2);
  set_text(r.relay_number, "7");
  r.event_flag = 1;
  set_text(r.event_number, "30");
  set_text(r.message, "Shift, \"B\"");
  return w.run(kind::kFileTriggers, name, records.data());
}

int run_event_triggers(ExportWorld& w, const std::string& name) {
  // Three records and a count of 3 give a header and three rows. Record 1's relay number 26 shows
  // in hex as "1A" and its event 10 as "V -   10"; record 3's relay -1 empties its relay cell.
  auto records = w.records<sf::TriggerRecord>("velmo.plc", kHead, 3);
  records[0].enabled = 1;
  records[0].device_code = 18;
  records[0].relay_number = 26;
  records[0].event_kind = 22;
  records[0].event_number = 10;
  records[0].sheet_flag = 1;
  set_text(records[0].sheet_name, "Sheet1");
  set_text(records[0].comment, "Start, line 1");
  records[1].condition = 1;
  records[2].device_code = 18;
  records[2].relay_number = -1;  // none
  return w.run(kind::kEventTriggers, name, records.data(), nullptr, 3);
}

int run_weekly_timers(ExportWorld& w, const std::string& name) {
  // Record 1 becomes row 1. Hour 8 and minute 5 give "'08:05", and days 0 and 4 give "Mon:Fri:"
  // while day 6 at 2 is left out. Its output_form 0 shows as "Pulse". Record 2's kind 5 empties
  // its output cell, and its output_form 1 reads "Switch on".
  auto records = w.records<sf::WeeklyRecord>("W_TimSet.plc", kHead, sf::kWeeklyCount);
  sf::WeeklyRecord& r = records[0];
  r.enabled = 1;
  r.hour = 8;
  r.minute = 5;
  r.weekdays[0] = 1;  // Monday
  r.weekdays[4] = 1;  // Friday
  r.weekdays[6] = 2;  // not exactly 1: not a day
  r.station = 1;
  r.kind = 0;
  r.number = 20;
  set_text(r.comment, "Morning, \"bell\"");
  records[1].kind = 5;  // no output of ours
  records[1].output_form = 1;
  return w.run(kind::kWeeklyTimers, name, records.data());
}

int run_interval_timers(ExportWorld& w, const std::string& name) {
  // The editor hands its records over in their in-memory form.
  const auto file = w.records<sf::IntervalRecord>("W_CycSet.plc", kHead, sf::kIntervalCount);
  // The file form and the in-memory form differ, so each field is copied across one by one, the
  // comment as raw bytes.
  std::vector<sf::IntervalExportRecord> records(sf::kIntervalCount);
  for (int i = 0; i < sf::kIntervalCount; ++i) {
    sf::IntervalExportRecord& r = records[static_cast<std::size_t>(i)];
    r.running = file[i].running;
    r.interval_seconds = file[i].interval_seconds;
    r.station = file[i].station;
    r.kind = file[i].kind;
    r.number = file[i].number;
    r.output_form = file[i].output_form;
    std::memcpy(r.comment, file[i].comment, sizeof r.comment);
  }
  // Records 2 to 6 get these intervals: 60 shows as "60Sec", 90 as "1Min", 7200 as "2Hour" and
  // 86400 as an empty cell. Each has output V 163, shown as "V - 103".
  const int seconds[] = {60, 90, 7200, 86400, 43200};
  for (int i = 0; i < 5; ++i) {
    sf::IntervalExportRecord& r = records[static_cast<std::size_t>(i + 1)];
    r.interval_seconds = seconds[i];
    r.kind = 22;
    r.number = 163;
  }
  // With pad[1] set, row 7 reads "Valid". Its interval from the file shows as "1Sec", and number
  // -1 empties the output cell.
  records[6].pad[1] = 1;  // the running word is tested with its alignment bytes
  records[6].kind = 2;
  records[6].number = -1;  // none
  return w.run(kind::kIntervalTimers, name, records.data());
}

// Record 2 is not enabled and gets no row, so the file holds a header, record 1 and record 3 ("
// 3"). In record 3, trigger -1, relay kind 9 and event kind 18 each leave their cell empty.
int run_macros(ExportWorld& w, const std::string& name) {
  auto records = w.records<sf::MacroRecord>("W_Macro.plc", kHead, 3);
  records[0].enabled = 1;
  records[0].trigger_kind = 18;
  records[0].trigger_number = 163;
  records[0].relay_flag = 1;
  records[0].relay_station = 2;
  records[0].relay_kind = 1;
  records[0].relay_number = 35;
  records[0].event_flag = 1;
  records[0].event_kind = 22;
  records[0].event_number = 5;
  set_text(records[0].macro_name, "Book1.xls!Macro, one");
  records[1].trigger_kind = 22;  // not enabled: no row
  records[2].enabled = 1;
  records[2].trigger_kind = 22;
  records[2].trigger_number = -1;  // none
  records[2].relay_flag = 1;
  records[2].relay_kind = 9;  // no relay of ours
  records[2].event_flag = 1;
  records[2].event_kind = 18;
  return w.run(kind::kMacros, name, records.data(), nullptr, 3);
}

int run_sounds(ExportWorld& w, const std::string& name) {
  // kSoundMin records are read and passed with that same count. The comment bytes in the Japanese
  // code page go into the file unchanged behind the apostrophe, and Python must decode them to the
  // same text.
  auto records = w.records<sf::SoundRecord>("W_Sound.plc", kHead, sf::kSoundMin);
  records[0].enabled = 1;
  records[0].trigger_kind = 22;
  records[0].trigger_number = 17;
  set_text(records[0].wave_file, "C:\\sounds\\alarm, loud.wav");
  set_text(records[0].comment, "\x83\x41\x83\x89\x81\x5B\x83\x80");  // in the Japanese code page
  records[2].enabled = 1;
  records[2].trigger_kind = 0;
  return w.run(kind::kSounds, name, records.data(), nullptr, sf::kSoundMin);
}

int run_modem_sites(ExportWorld& w, const std::string& name) {
  // Both parts come from one file, with the sites starting right after the single general record.
  // Each triple is flag, kind and number. The general record becomes row 1 ("V - 10", "Invalid",
  // "DT - 100", ...), and site i becomes row i + 2.
  auto general = w.records<sf::ModemGeneralRecord>("W_Zeror.plc", kHead, 1);
  auto sites = w.records<sf::ModemEntryRecord>("W_Zeror.plc", kHead + sizeof(sf::ModemGeneralRecord),
                                              sf::kModemSites);
  sf::ModemGeneralRecord& g = general[0];
  g.connect_all = {1, 22, 16};
  g.interrupt = {0, 22, 17};
  g.end = {1, 18, 3};
  g.request_kind = 9;
  g.request_number = 100;
  g.retry_count = 3;
  g.resend_wait = 10;
  g.call_gap = 5;
  sites[0].used = 1;
  sites[0].network = 1;
  sites[0].connection = 1;
  sites[0].once = {1, 22, 1};
  set_text(sites[0].phone, "03-1234-5678");
  set_text(sites[0].comment, "Contact off");
  sites[0].notify_contact.flag = 0;
  sites[1].time_limit = 30;
  sites[1].notify_contact = {1, 1, 33};
  // Station flags 0, 2 and 64 give the list cell "'0,2,64,", each number followed by a comma.
  sites[1].station_flags[0] = 1;
  sites[1].station_flags[2] = 1;
  sites[1].station_flags[64] = 1;
  sites[1].notify_event = {1, 22, -1};  // none
  return w.run(kind::kModemSites, name, general.data(), sites.data());
}

int run_ether_stations(ExportWorld& w, const std::string& name) {
  // The stations start at kEtherStationsOffset, not right after the general record. Of the four
  // receive ports, only 1025 and 30000 appear in the list cell, though the count cell still reads
  // "4".
  auto general = w.records<sf::EtherGeneralRecord>("W_Ether.plc", kHead, 1);
  auto stations = w.records<sf::EtherStationRecord>("W_Ether.plc", sf::kEtherStationsOffset,
                                                    sf::kEtherStationMax);
  sf::EtherGeneralRecord& g = general[0];
  g.connect_all = {1, 22, 32};
  g.retry_count = 2;
  g.reception = 1;
  g.request_kind = 9;
  g.request_number = 7;
  g.receive_port_count = 4;
  g.receive_ports[0] = 0;
  g.receive_ports[1] = 1024;
  g.receive_ports[2] = 1025;
  g.receive_ports[3] = 30000;
  sf::EtherStationRecord& s = stations[0];
  s.used = 1;
  // Forty bytes with no NUL: the cell must hold all 40 characters and stop there.
  std::memcpy(s.unit_name, "Unit, forty characters long, no NUL ends", 40);
  s.station = 1;
  s.ip[0] = 192;
  s.ip[1] = 168;
  s.ip[2] = 0;
  s.ip[3] = 10;
  s.port = 9600;
  s.notify_contact = {1, 2, 17};
  s.reception_kind = 22;
  s.reception_number = 20;
  s.reception_time = 15;
  stations[1].station = 2;
  stations[1].notify_contact = {1, 7, 17};  // no contact of ours
  return w.run(kind::kEtherStations, name, general.data(), stations.data());
}

int run_mail_definitions(ExportWorld& w, const std::string& name) {
  // The definitions come from the work folder's mail file through ReadMailDataFile and are passed
  // as a pointer to the array. Relay trigger 163 shows as "M-103" and event trigger 5 as "V-05".
  // Relay kind 9 and event -1 empty their cells, and the CRLF message stays inside one quoted
  // cell.
  bool execute = false;
  CMailDataArray definitions;
  std::string version;
  EXPECT_EQ(ReadMailDataFile(w.work.string(), execute, definitions, version), kReadMailDataOk);
  CMailData first = definitions.GetAt(0);
  first.SetExecute(true);
  first.SetTriggerKind(kMailTriggerRelay);
  first.SetTriggerNo(163);
  first.SetSubject("Alarm, \"line 3\"");
  first.SetAddress(0, "ops@example.com");
  first.SetMessageText("Two\r\nlines");
  first.SetRelayDevice(2, 0, 17);
  definitions.SetAt(0, first);
  CMailData second = definitions.GetAt(1);
  second.SetTriggerKind(kMailTriggerEvent);
  second.SetTriggerNo(5);
  second.SetRelayDevice(1, 9, 0);  // no relay of ours
  second.SetInformEvent(false);
  definitions.SetAt(1, second);
  CMailData third = definitions.GetAt(2);
  third.SetInformRelay(false);
  third.SetEventNo(-1);  // none
  definitions.SetAt(2, third);
  return w.run(kind::kMailDefinitions, name, &definitions);
}

int run_data_loggers(ExportWorld& w, const std::string& name) {
  // The general record follows DataLoggerHead in the file, while the units are built in memory and
  // numbered from 1. list_count 3 with values 5, 6 and 7 gives "'5,6,7,". Unit 1's keep event 1599
  // shows as "V - 99F", and unit 2's -1 as an empty cell.
  auto general = w.records<sf::DataLoggerGeneralRecord>("W_DLUDATA.PLC",
                                                        sizeof(sf::DataLoggerHead), 1);
  std::vector<sf::DataLoggerUnitRecord> units(sf::kDataLoggerUnits);
  sf::DataLoggerGeneralRecord& g = general[0];
  g.events[0] = {16, 1};
  g.events[1] = {17, 2};
  g.register_offset = 1;
  g.list_count = 3;
  g.list[0] = 5;
  g.list[1] = 6;
  g.list[2] = 7;
  g.flag = 1;
  for (int i = 0; i < sf::kDataLoggerUnits; ++i) units[static_cast<std::size_t>(i)].unit = static_cast<std::int16_t>(i + 1);
  sf::DataLoggerUnitRecord& u = units[0];
  u.used = 1;
  std::memcpy(u.name, "Logger \"one\", forty characters, no NUL!", 40);
  u.first_flag = 1;
  u.first_event = 33;
  u.contact_flag = 1;
  u.contact_kind = 0;
  u.contact_number = 18;
  u.keep_event = 1599;
  u.keep_event_on = 1;
  units[1].keep_event = -1;  // none
  units[1].third_flag = 1;
  units[1].third_event = 2;
  return w.run(kind::kDataLoggers, name, general.data(), units.data());
}

int run_data_loggers_same_value(ExportWorld& w, const std::string& name) {
  // With same_value set, list_count 4 repeats the first list value, so the cell reads "'9,9,9,9,"
  // and list[1] never shows.
  std::vector<sf::DataLoggerUnitRecord> units(sf::kDataLoggerUnits);
  sf::DataLoggerGeneralRecord g{};
  g.list_count = 4;
  g.same_value = 1;
  g.list[0] = 9;
  g.list[1] = 1;
  return w.run(kind::kDataLoggers, name, &g, units.data());
}

int run_ftp_downloads(ExportWorld& w, const std::string& name) {
  // Records are built from zero in memory and numbered from 1, and only rows 1 and 2 are checked
  // cell by cell. The name fills all 32 bytes with no NUL, while record 2 keeps action 10 and
  // event -1 for row 2.
  std::vector<sf::FtpDownloadRecord> records(sf::kFtpDownloadCount);
  for (int i = 0; i < sf::kFtpDownloadCount; ++i) records[static_cast<std::size_t>(i)].number = static_cast<std::int16_t>(i + 1);
  sf::FtpDownloadRecord& r = records[0];
  std::memcpy(r.name, "Download, thirty-two characters!", 32);
  r.used = 1;
  r.action = 3;
  r.event = 40;
  r.event_flag = 1;
  r.second_event = 41;
  set_text(r.comment, "Nightly \"logs\"");
  r.setting84 = 4;
  r.file_number = 3;
  set_text(r.text, "/logs/day,1.csv");
  r.setting346 = 2;
  r.option362 = 1;
  r.option363 = 1;
  records[1].action = 10;  // no action of ours
  records[1].event = -1;   // none
  return w.run(kind::kFtpDownloads, name, records.data());
}

// ---- one golden file per kind -----------------------------------------

// Cells a reader must see in one row (0 is the header line).
struct RowCells {
  // Index of the line as the csv reader counts it, 0 being the header line.
  int row;
  std::vector<std::string> cells;
};

struct GoldenKind {
  short kind;
  const char* golden;
  std::function<int(ExportWorld&, const std::string&)> run;
  int rows;  // lines of the file, the header lines included
  // Only the listed rows are checked cell by cell; the byte comparison with the golden file covers
  // the rest.
  std::vector<RowCells> expected;
};

// Patches the work folder first and then exports with no caller records, so the export reads what
// the patch wrote.
int run_work_kind(ExportWorld& w, short k, const std::string& name,
                  void (*patch)(const ExportWorld&)) {
  patch(w);
  return w.run(k, name);
}

// Rebuilt on each call. Its order sets the parameter index, so GetParam and the test name pick the
// same entry.
std::vector<GoldenKind> golden_kinds() {
  std::vector<GoldenKind> kinds;
  kinds.push_back(
      {kind::kBitTexts, "charchange.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kBitTexts, n, patch_bit_texts);
       },
       4,
       {{1, {"  1", "'ON", "White", "Green", "'OFF", "", "", ""}},
        {2, {"  2", "'He said \"hi\", ok", "Red", "", "'", "", "", ""}},
        {3, {"  4", "'", "", "", "'", "Black", "White", ""}}}});
  kinds.push_back(
      {kind::kWordMessages, "msgop.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kWordMessages, n, patch_word_messages);
       },
       6,
       {{1, {"  1", "'Demo machine states", "   0", "'Stopped", "", "", ""}},
        {3, {"", "", "   2", "'Alarm", "Red", "Yellow", ""}},
        {4, {"", "", "4096", "'Valve \"A\", open", "Cyan", "", ""}},
        {5, {"  2", "'Comment only, no values", ""}}}});
  kinds.push_back(
      {kind::kFormulas, "formulaop.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kFormulas, n, patch_formulas);
       },
       3,
       {{2, {"  2", "'Only a \"comment\", no formula", "'", "'", ""}}}});
  kinds.push_back(
      {kind::kUserFiles, "filemaster.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kUserFiles, n, patch_user_files);
       },
       606,
       {{0, {"No.", "Comment", "Data file", "Records", "Write mode", "Display renewal event",
             "When full", "Full event", "Decimals", "Field", "Field type", "Field comment", ""}},
        {5, {"2", "'Three fields", "rows, daily.csv", "500", "Newest last", "None", "Stop", "12",
             "2", "1", "Text", "Lot, number", ""}},
        {6, {"", "", "", "", "", "", "", "", "", "2", "", "", ""}},
        {7, {"", "", "", "", "", "", "", "", "", "3", "Real", "Weight", ""}}}});
  kinds.push_back(
      {kind::kFileProcesses, "appstarter.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kFileProcesses, n, patch_file_processes);
       },
       2005,
       {{5, {"2", "'", "Invalid", "None", "Delete .1", "M-33", "3 R  - 20", "V 15",
             "'Rotated, \"daily\"", ""}},
        {6, {"3", "'Fixed text and a message", "Invalid", "1", "", "M-0", "1 R - 0", "V 0", "'", "1",
             "Date", "Fixed text", "", "", "", "", "", "", "A, B", ""}},
        {7, {"", "", "", "", "", "", "", "", "", "2", "Time", "Device", "Message", "Message 4",
             "  2", "", "100", " 1", ""}}}});
  kinds.push_back(
      {kind::kRelays, "netsetup.csv",
       [](ExportWorld& w, const std::string& n) {
         return run_work_kind(w, kind::kRelays, n, patch_relays);
       },
       4,
       {{2, {"", "", "  3", "'Odd area", "  4", "", " 2", ""}},
        {3, {"", "", "  2", "'Second, entry", "  4", "WL    5", " 2", ""}}}});
  // Takes a plain function pointer, for the kinds that run from caller records and need no patch
  // of the work folder.
  const auto add = [&](short k, const char* golden, int (*run)(ExportWorld&, const std::string&),
                       int rows, std::vector<RowCells> expected) {
    kinds.push_back({k, golden, run, rows, std::move(expected)});
  };
  add(kind::kFileTriggers, "evfiletrig.csv", run_file_triggers, 2001,
      {{2, {"   2", "On", "M-12", "0 L  - 7", "V 30", "'Shift, \"B\"", ""}}});
  add(kind::kEventTriggers, "trigevents.csv", run_event_triggers, 4,
      {{1, {"   1", "Valid", "M -    1A", "Off to on", "V -   10", "Valid", "'Sheet1",
            "'Start, line 1", ""}},
       {3, {"   3", "Invalid", "", "Off to on", "V -    0", "Invalid", "'", "'", ""}}});
  add(kind::kWeeklyTimers, "weektimer.csv", run_weekly_timers, 101,
      {{1, {"   1", "Valid", "'08:05", "Mon:Fri:", "  1", "L -   20", "Pulse",
            "'Morning, \"bell\"", ""}},
       {2, {"   2", "Invalid", "'00:00", "", "  1", "", "Switch on", "'", ""}}});
  add(kind::kIntervalTimers, "velmo.csv", run_interval_timers, 101,
      {{2, {"   2", "Invalid", "60Sec", "  1", "V - 103", "Pulse", "'", ""}},
       {3, {"   3", "Invalid", "1Min", "  1", "V - 103", "Pulse", "'", ""}},
       {4, {"   4", "Invalid", "2Hour", "  1", "V - 103", "Pulse", "'", ""}},
       {5, {"   5", "Invalid", "", "  1", "V - 103", "Pulse", "'", ""}},
       {7, {"   7", "Valid", "1Sec", "  1", "", "Pulse", "'", ""}}});
  add(kind::kMacros, "macroevents.csv", run_macros, 3,
      {{1, {"   1", "M - 103", "2 R - 35", "V - 05", "'Book1.xls!Macro, one", ""}},
       {2, {"   3", "", "", "", "'", ""}}});
  add(kind::kSounds, "soundevents.csv", run_sounds, 3,
      {{1, {"   1", "V - 11", "'C:\\sounds\\alarm, loud.wav",
            "'\x83\x41\x83\x89\x81\x5B\x83\x80", ""}}});
  // A site whose notify contact is off has one cell fewer.
  add(kind::kModemSites, "dialevents.csv", run_modem_sites, 67,
      {{1, {"V - 10", "Invalid", "", "DT - 100", "3", "10", "5", ""}},
       {3, {"1", "Valid", "1", "1", "V - 01", "V - 00", "None", "'03-1234-5678", "Invalid",
            "V - 00", "'Contact off", ""}},
       {4, {"2", "Invalid", "2", "2", "V - 00", "V - 00", "30", "'", "R - 21", "'0,2,64,", "",
            "'", ""}}});
  add(kind::kEtherStations, "lanevents.csv", run_ether_stations, 257,
      {{1, {"V - 20", "Invalid", "Invalid", "2", "90", "1", "Valid", "Invalid", "DT - 7", "4",
            "'1025,30000,", ""}},
       {3, {"1", "Valid", "'Unit, forty characters long, no NUL ends", "V - 00", "V - 00", "0",
            "Valid", "10", "60", "192.168.0.10", "9600", "0", "64", "Y - 11", "V - 00", "63",
            "V - 14", "15", "Invalid", ""}},
       {4, {"2", "Invalid", "'", "V - 00", "V - 00", "0", "Valid", "10", "60", "0.0.0.0", "1025",
            "0", "64", "", "V - 00", "63", "V - 00", "5", "Invalid", ""}}});
  add(kind::kMailDefinitions, "W_MAILDATA.csv", run_mail_definitions, 101,
      {{1, {"1", "Valid", "'", "M-103", "'Alarm, \"line 3\"", "'ops@example.com", "'", "'",
            "'Two\r\nlines", "Invalid", "'", "'", "'", "Invalid", "Invalid", "Invalid", "'",
            "Invalid", "2 L - 11", "V - 00", ""}},
       {2, {"2", "Invalid", "'", "V-05", "'", "'", "'", "'", "'", "Invalid", "'", "'", "'",
            "Invalid", "Invalid", "Invalid", "'", "Invalid", "", "Invalid", ""}},
       {3, {"3", "Invalid", "'", "M-00", "'", "'", "'", "'", "'", "Invalid", "'", "'", "'",
            "Invalid", "Invalid", "Invalid", "'", "Invalid", "Invalid", "", ""}}});
  add(kind::kDataLoggers, "W_WDLOGGER.csv", run_data_loggers, 257,
      {{1, {"V - 10", "Invalid", "Invalid", "1", "0", "0", "3", "'5,6,7,", "Valid", ""}},
       {3, {"1", "Valid", "'Logger \"one\", forty characters, no NUL!", "V - 21", "Invalid", "0",
            "0", "0", "0", "L - 12", "Invalid", "V - 99F", "0", "", "Valid", ""}},
       {4, {"2", "Invalid", "'", "Invalid", "Invalid", "0", "0", "0", "0", "Invalid", "V - 02", "",
            "0", "Invalid", ""}}});
  add(kind::kDataLoggers, "W_WDLOGGER_same_value.csv", run_data_loggers_same_value, 257,
      {{1, {"Invalid", "Invalid", "Invalid", "0", "0", "0", "4", "'9,9,9,9,", "Invalid", ""}}});
  add(kind::kFtpDownloads, "W_FTPDOWNLOAD.csv", run_ftp_downloads, 1501,
      {{1, {"1", "'Download, thirty-two characters!", "Valid", "3", "/logs/day,1.csv", "2",
            "Newest last", "On", "Rename .1 to .3", "V - 28", "V - 29", "'Nightly \"logs\"", "On",
            "4", ""}},
       {2, {"2", "'", "Invalid", "None", "", "", "", "Off", "", "", "Invalid", "'", "Off", "0",
            ""}}});
  return kinds;
}

// ---- reading the files back with Python -------------------------------

std::string json_string(const std::string& cp932) {
  const auto utf8 = platform::cp932_to_utf8(cp932);
  EXPECT_TRUE(utf8) << cp932;
  std::string out = "\"";
  for (unsigned char c : utf8 ? *utf8 : cp932) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// {"rows": n, "cells": {"<row>": [cells], ...}}
std::string expected_json(const GoldenKind& k) {
  // For the macros entry this gives {"rows": 3, "cells": {"1": [...], "2": [...]}}, with row
  // numbers as string keys.
  std::string json = "{\"rows\": " + std::to_string(k.rows) + ", \"cells\": {";
  for (std::size_t i = 0; i < k.expected.size(); ++i) {
    if (i > 0) json += ", ";
    json += "\"" + std::to_string(k.expected[i].row) + "\": [";
    for (std::size_t c = 0; c < k.expected[i].cells.size(); ++c) {
      if (c > 0) json += ", ";
      json += json_string(k.expected[i].cells[c]);
    }
    json += "]";
  }
  return json + "}}";
}

// Runs the reader script on `csv`; its exit code (0: every cell as expected).
int python_reads(const fs::path& csv, const fs::path& expected) {
  // Runs the script in a child process. execl only returns if the exec fails, and the child's 127
  // then marks that failure.
  testsupport::Child child([&]() -> int {
    const std::string script = (kGolden / "read_cells.py").string();
    ::execl("/usr/bin/python3", "python3", script.c_str(), csv.c_str(), expected.c_str(),
            static_cast<char*>(nullptr));
    return 127;
  });
  // A wait that ends with no exit code counts as -1, which fails the test like any other non-zero
  // code.
  return child.wait(60000).value_or(-1);
}

// One test per golden file: each makes a work folder of its own.
class GoldenCsvFiles : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GoldenCsvFiles, MatchesItsGoldenFileAndReadsBackToItsCells) {
  // Only presence counts: any value, even 0, turns on rewriting.
  const bool update = std::getenv("PLCSUITE_UPDATE_GOLDEN") != nullptr;
  const GoldenKind k = golden_kinds().at(GetParam());
  SCOPED_TRACE(k.golden);
  ExportWorld world;
  // ASSERT stops here, so a failed export is never compared or read back.
  ASSERT_EQ(k.run(world, k.golden), kCsvFileOutDone);
  const std::string csv = testsupport::read_file(world.out / k.golden);
  // Rewriting comes before the comparison, so in update mode the comparison always passes and only
  // the Python check still tests the output.
  if (update) testsupport::write_file(kGolden / k.golden, csv);
  EXPECT_EQ(csv, testsupport::read_file(kGolden / k.golden));

  const fs::path expected = world.out / "expected.json";
  testsupport::write_file(expected, expected_json(k));
  // Python reads the golden file rather than the fresh output; the byte comparison above ties the
  // two together.
  EXPECT_EQ(python_reads(kGolden / k.golden, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, GoldenCsvFiles,
                         ::testing::Range<std::size_t>(0, golden_kinds().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Non-alphanumerics become underscores, so "W_WDLOGGER_same_value.csv"
                           // names its test W_WDLOGGER_same_value_csv. Golden names must stay
                           // distinct after this change.
                           std::string name = golden_kinds().at(info.param).golden;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
