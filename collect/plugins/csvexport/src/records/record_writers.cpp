/*
 * Turns the records an editor hands over into CSV text, with one function per kind. Each function
 * starts a CsvText, writes the kind's header from Texts, then one row per record with its cells in
 * a fixed column order, and returns the taken text. Helpers in the unnamed namespace turn a kind
 * and number pair into a "prefix + word/bit" cell, an "invalid" text when a flag is not set, or an
 * empty cell for any other kind, so each column keeps its place whatever the record holds. Kinds
 * with a general record write its header and single row first when it is given, then the list.
 */
#include "records/record_writers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "csv/csv_text.h"
#include "csvexport/mail_data.h"

namespace csvexport {
namespace sf = settingsfiles;
namespace {

// DeviceKinds the records name.
constexpr std::int16_t kDeviceL = 0;
constexpr std::int16_t kDeviceR = 1;
constexpr std::int16_t kDeviceY = 2;
constexpr std::int16_t kDeviceDT = 9;
constexpr std::int16_t kDeviceM = 18;
constexpr std::int16_t kDeviceV = 22;
// Flags are compared with exactly 1, so a value such as 2 counts as not set wherever this constant
// is used.
constexpr std::int16_t kFlagOn = 1;

// Action numbers below this have a text counted from kAction0 onward.
constexpr int kActions = 10;
constexpr int kWeekdays = 7;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
// 43200 seconds is 12 hours, the longest interval given a text; a longer one leaves its cell
// empty.
constexpr int kLongestInterval = 43200;
// Station flags examined per modem site, indices 0 to 64.
constexpr int kStationWords = 65;
// Receive ports below this are left out of the port list.
constexpr std::int16_t kLowestReceivePort = 1025;

// "<prefix><word><bit>", or an empty cell for a negative number (a "none").
void device_cell(CsvText& csv, std::string_view prefix, int number, int word_width = 0) {
  if (auto text = word_and_bit(number, word_width)) {
    csv.cell(std::string(prefix) + *text);
  } else {
    csv.empty();
  }
}

// The letter prefix of a contact kind, or nullptr for another kind.
const char* contact_prefix(int kind) {
  switch (kind) {
    case kDeviceL: return "L - ";
    case kDeviceR: return "R - ";
    case kDeviceY: return "Y - ";
    default: return nullptr;
  }
}

// Three outcomes: a flag other than 1 writes the "invalid" text, a set flag with kind V writes the
// device, and any other kind writes an empty cell.
void event_cell(CsvText& csv, const Texts& texts, int flag, int kind, int number) {
  if (flag != kFlagOn) {
    csv.cell(texts.get(text::kInvalid));
  } else if (kind == kDeviceV) {
    device_cell(csv, "V - ", number);
  } else {
    csv.empty();
  }
}

// Unpacks a SettingTrigger so callers can pass the whole field.
void event_cell(CsvText& csv, const Texts& texts, const sf::SettingTrigger& trigger) {
  event_cell(csv, texts, trigger.flag, trigger.kind, trigger.number);
}

// Like event_cell, but a set flag accepts the L, R and Y kinds that contact_prefix knows instead
// of V.
void contact_cell(CsvText& csv, const Texts& texts, int flag, int kind, int number) {
  if (flag != kFlagOn) {
    csv.cell(texts.get(text::kInvalid));
  } else if (const char* prefix = contact_prefix(kind)) {
    device_cell(csv, prefix, number);
  } else {
    csv.empty();
  }
}

// An event that is written when its flag is exactly 1, "invalid" otherwise.
void flagged_event_cell(CsvText& csv, const Texts& texts, int flag, int number) {
  // Unlike event_cell no kind is checked: a set flag always writes the number as a V device.
  if (flag == kFlagOn) {
    device_cell(csv, "V - ", number);
  } else {
    csv.cell(texts.get(text::kInvalid));
  }
}

// The trigger of macros and sounds: a relay M or an event V.
void trigger_cell(CsvText& csv, int kind, int number) {
  if (kind == kDeviceM) {
    device_cell(csv, "M - ", number);
  } else if (kind == kDeviceV) {
    device_cell(csv, "V - ", number);
  } else {
    csv.empty();
  }
}

// Only a DT kind yields a cell, and its number is written as a plain decimal without word and bit
// splitting.
void read_register_cell(CsvText& csv, int kind, int number) {
  if (kind == kDeviceDT) {
    csv.cell("DT - " + decimal(number));
  } else {
    csv.empty();
  }
}

// Numbers in one text cell, each followed by a comma.
std::string number_list(const std::vector<int>& numbers) {
  // An empty vector gives an empty string; {2, 5} gives "2,5," with the trailing comma.
  std::string list;
  for (int n : numbers) list += decimal(n) + ",";
  return list;
}

}  // namespace

// Writes exactly kFileTriggerCount rows numbered from 1 with width 4, so `records` must hold that
// many.
std::string export_file_triggers(const sf::FileTriggerRecord* records, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kFileTriggersHeader));
  for (int n = 1; n <= sf::kFileTriggerCount; ++n) {
    const sf::FileTriggerRecord& r = records[n - 1];
    csv.number(n, 4);
    csv.cell(texts.get(r.enabled != 0 ? text::kTriggerOn : text::kTriggerOff));
    // Any kind other than the relay kind is labelled "V-", so an unknown kind shows as an event.
    csv.cell((r.trigger_kind != sf::kFileTriggerRelay ? "V-" : "M-") +
             field_text(r.trigger_number));
    if (r.relay_flag != 0) {
      // kRelayFormat is filled with station, name and number in that order.
      csv.cell(fill_format(texts.get(text::kRelayFormat),
                           {decimal(r.relay_station), field_text(r.relay_name),
                            field_text(r.relay_number)}));
    } else {
      csv.empty();
    }
    if (r.event_flag != 0) {
      csv.cell("V " + field_text(r.event_number));
    } else {
      csv.empty();
    }
    csv.text(field_text(r.message));
    csv.end_row();
  }
  return csv.take();
}

// `count` comes from the caller; every record gets a row, disabled ones included, and the enabled
// state goes to a yes/no cell.
std::string export_event_triggers(const sf::TriggerRecord* records, int count, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kEventTriggersHeader));
  for (int n = 1; n <= count; ++n) {
    const sf::TriggerRecord& r = records[n - 1];
    csv.number(n, 4);
    csv.cell(texts.yes_no(r.enabled != 0));
    // The relay is shown only for device code M, with a word width of 4.
    if (r.device_code == kDeviceM) {
      device_cell(csv, "M - ", r.relay_number, 4);
    } else {
      csv.empty();
    }
    // Condition 0 reads off-to-on and any other value on-to-off.
    csv.cell(texts.get(r.condition == 0 ? text::kOffToOn : text::kOnToOff));
    if (r.event_kind == kDeviceV) {
      csv.cell("V - " + decimal(r.event_number, 4));
    } else {
      csv.empty();
    }
    csv.cell(texts.yes_no(r.sheet_flag != 0));
    csv.text(field_text(r.sheet_name));
    csv.text(field_text(r.comment));
    csv.end_row();
  }
  return csv.take();
}

std::string export_weekly_timers(const sf::WeeklyRecord* records, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kWeeklyTimersHeader));
  for (int n = 1; n <= sf::kWeeklyCount; ++n) {
    const sf::WeeklyRecord& r = records[n - 1];
    csv.number(n, 4);
    csv.cell(texts.yes_no(r.enabled != 0));
    char time[16];
    // Hour and minute are padded to two digits, so 7 and 5 give "07:05".
    std::snprintf(time, sizeof time, "%02d:%02d", r.hour, r.minute);
    csv.text(time);
    std::string days;
    for (int d = 0; d < kWeekdays; ++d) {
      // Each weekday marked exactly 1 adds its text, counted from kMonday, and a colon; days 0 and
      // 2 give the kMonday and kMonday+2 texts, each followed by ':'.
      if (r.weekdays[d] == 1) days += texts.get(text::kMonday + d) + ":";
    }
    csv.cell(days);
    csv.number(r.station, 3);
    // V is tested first because contact_prefix knows only L, R and Y.
    const char* prefix = r.kind == kDeviceV ? "V - " : contact_prefix(r.kind);
    if (prefix != nullptr) {
      csv.cell(prefix + decimal(r.number, 4));
    } else {
      csv.empty();
    }
    csv.cell(texts.get(r.output_form == 0 ? text::kPulse : text::kSwitchOn));
    csv.text(field_text(r.comment));
    csv.end_row();
  }
  return csv.take();
}

std::string export_interval_timers(const sf::IntervalExportRecord* records, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kIntervalTimersHeader));
  for (int n = 1; n <= sf::kIntervalCount; ++n) {
    const sf::IntervalExportRecord& r = records[n - 1];
    csv.number(n, 4);
    // The running word and its two alignment bytes are tested together.
    csv.cell(texts.yes_no(r.running != 0 || r.pad[0] != 0 || r.pad[1] != 0));
    const int s = r.interval_seconds;
    // The unit is chosen by size and the value divided down with truncation: 45 gives "45Sec", 90
    // gives "1Min", 3600 gives "60Min" and 7200 gives "2Hour".
    if (s <= kSecondsPerMinute) {
      csv.cell(decimal(s) + "Sec");
    } else if (s <= kSecondsPerHour) {
      csv.cell(decimal(s / kSecondsPerMinute) + "Min");
    } else if (s <= kLongestInterval) {
      csv.cell(decimal(s / kSecondsPerHour) + "Hour");
    } else {
      csv.empty();
    }
    csv.number(r.station, 3);
    const char* prefix = r.kind == kDeviceV ? "V - " : contact_prefix(r.kind);
    if (prefix != nullptr) {
      device_cell(csv, prefix, r.number);
    } else {
      csv.empty();
    }
    csv.cell(texts.get(r.output_form == 0 ? text::kPulse : text::kSwitchOn));
    csv.text(field_text(r.comment));
    csv.end_row();
  }
  return csv.take();
}

std::string export_macros(const sf::MacroRecord* records, int count, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kMacrosHeader));
  for (int n = 1; n <= count; ++n) {
    const sf::MacroRecord& r = records[n - 1];
    // Disabled macros are skipped but the row still carries n, so the numbers in the CSV can have
    // gaps.
    if (r.enabled == 0) continue;
    csv.number(n, 4);
    trigger_cell(csv, r.trigger_kind, r.trigger_number);
    const char* letter = r.relay_kind == kDeviceL   ? "L"
                         : r.relay_kind == kDeviceR ? "R"
                         : r.relay_kind == kDeviceY ? "Y"
                                                    : nullptr;
    // The relay cell needs both a flag of exactly 1 and an L, R or Y kind; the format is filled
    // with station, letter and number.
    if (r.relay_flag == kFlagOn && letter != nullptr) {
      csv.cell(fill_format(texts.get(text::kMacroRelayFormat),
                           {decimal(r.relay_station), letter, decimal(r.relay_number)}));
    } else {
      csv.empty();
    }
    if (r.event_flag == kFlagOn && r.event_kind == kDeviceV) {
      device_cell(csv, "V - ", r.event_number);
    } else {
      csv.empty();
    }
    csv.text(field_text(r.macro_name));
    csv.end_row();
  }
  return csv.take();
}

std::string export_sounds(const sf::SoundRecord* records, int count, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kSoundsHeader));
  for (int n = 1; n <= count; ++n) {
    const sf::SoundRecord& r = records[n - 1];
    // As with macros, disabled sounds are skipped and the written numbers keep their gaps.
    if (r.enabled == 0) continue;
    csv.number(n, 4);
    trigger_cell(csv, r.trigger_kind, r.trigger_number);
    csv.text(field_text(r.wave_file));
    csv.text(field_text(r.comment));
    csv.end_row();
  }
  return csv.take();
}

std::string export_modem_sites(const sf::ModemGeneralRecord* general,
                               const sf::ModemEntryRecord* sites, const Texts& texts) {
  CsvText csv;
  if (general != nullptr) {
    const sf::ModemGeneralRecord g = *general;
    csv.header(texts.get(text::kModemGeneralHeader));
    event_cell(csv, texts, g.connect_all);
    event_cell(csv, texts, g.interrupt);
    event_cell(csv, texts, g.end);
    read_register_cell(csv, g.request_kind, g.request_number);
    csv.number(g.retry_count);
    csv.number(g.resend_wait);
    csv.number(g.call_gap);
    csv.end_row();
  }
  csv.header(texts.get(text::kModemSitesHeader));
  // Sites are numbered from 1 without padding; `sites` must hold kModemSites records.
  for (int n = 1; n <= sf::kModemSites; ++n) {
    const sf::ModemEntryRecord& r = sites[n - 1];
    csv.number(n);
    csv.cell(texts.yes_no(r.used == 1));
    csv.number(r.network);
    csv.number(r.connection);
    event_cell(csv, texts, r.once);
    event_cell(csv, texts, r.always);
    // A zero or negative time limit shows the "none" text instead of a number.
    if (r.time_limit <= 0) {
      csv.cell(texts.get(text::kNone));
    } else {
      csv.number(r.time_limit);
    }
    csv.text(field_text(r.phone));
    const sf::SettingTrigger contact = r.notify_contact;
    if (contact.flag != kFlagOn) {
      csv.cell(texts.get(text::kInvalid));
    } else {
      contact_cell(csv, texts, contact.flag, contact.kind, contact.number);
      std::vector<int> stations;
      for (int s = 0; s < kStationWords; ++s) {
        // Station indices count from 0, so flags set at 3 and 10 give "3,10,".
        if (r.station_flags[s] == 1) stations.push_back(s);
      }
      csv.text(number_list(stations));
    }
    event_cell(csv, texts, r.notify_event);
    csv.text(field_text(r.comment));
    csv.end_row();
  }
  return csv.take();
}

std::string export_ether_stations(const sf::EtherGeneralRecord* general,
                                  const sf::EtherStationRecord* stations, const Texts& texts) {
  CsvText csv;
  if (general != nullptr) {
    const sf::EtherGeneralRecord g = *general;
    csv.header(texts.get(text::kEtherGeneralHeader));
    event_cell(csv, texts, g.connect_all);
    event_cell(csv, texts, g.hold);
    event_cell(csv, texts, g.cancel);
    csv.number(g.retry_count);
    csv.number(g.retry_interval);
    csv.number(g.max_units);
    csv.cell(texts.yes_no(g.reception == 1));
    csv.cell(texts.yes_no(g.informing == 1));
    read_register_cell(csv, g.request_kind, g.request_number);
    csv.number(g.receive_port_count);
    std::vector<int> ports;
    for (int i = 0; i < sf::kEtherReceivePorts; ++i) {
      // Only ports of 1025 or more are listed, so 0 or 80 is left out.
      if (g.receive_ports[i] >= kLowestReceivePort) ports.push_back(g.receive_ports[i]);
    }
    csv.text(number_list(ports));
    csv.end_row();
  }
  csv.header(texts.get(text::kEtherStationsHeader));
  // Stations are indexed from 0, and each row starts with the station's own number rather than the
  // loop index.
  for (int n = 0; n < sf::kEtherStationMax; ++n) {
    const sf::EtherStationRecord& r = stations[n];
    csv.number(r.station);
    csv.cell(texts.yes_no(r.used == 1));
    csv.text(field_text(r.unit_name));
    event_cell(csv, texts, r.first_trigger);
    event_cell(csv, texts, r.second_trigger);
    csv.number(r.time_limit);
    csv.cell(texts.yes_no(r.connection_type == 1));
    csv.number(r.address_word);
    csv.number(r.contact_time);
    csv.cell(decimal(r.ip[0]) + "." + decimal(r.ip[1]) + "." + decimal(r.ip[2]) + "." +
             decimal(r.ip[3]));
    csv.number(r.port);
    csv.number(r.pc_port);
    csv.number(r.own_station);
    const sf::SettingTrigger contact = r.notify_contact;
    contact_cell(csv, texts, contact.flag, contact.kind, contact.number);
    event_cell(csv, texts, r.connected_event);
    csv.number(r.word90);
    if (r.reception_kind == kDeviceV) {
      device_cell(csv, "V - ", r.reception_number);
    } else {
      csv.empty();
    }
    // Two cells either way: a non-zero reception time writes the time and then the "invalid" text,
    // while zero leaves the time empty and writes "valid".
    if (r.reception_time != 0) {
      csv.number(r.reception_time);
      csv.cell(texts.get(text::kInvalid));
    } else {
      csv.empty();
      csv.cell(texts.get(text::kValid));
    }
    csv.end_row();
  }
  return csv.take();
}

std::string export_mail_definitions(const CMailDataArray& definitions, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kMailHeader));
  // Rows follow the array order and carry each definition's own number, not its index.
  for (int i = 0; i < definitions.GetSize(); ++i) {
    const CMailData d = definitions.GetAt(i);
    csv.number(d.GetNumber());
    csv.cell(texts.yes_no(d.GetExecute()));
    csv.text(d.GetComment());
    // Any trigger kind other than kMailTriggerEvent is shown as "M-".
    device_cell(csv, d.GetTriggerKind() == kMailTriggerEvent ? "V-" : "M-", d.GetTriggerNo());
    csv.text(d.GetSubject());
    csv.text(d.GetAddress(0));
    csv.text(d.GetAddress(1));
    csv.text(d.GetAddress(2));
    csv.text(d.GetMessageText());
    csv.cell(texts.yes_no(d.GetCellData()));
    csv.text(d.GetSheetName());
    csv.text(d.GetCell(0));
    csv.text(d.GetCell(1));
    csv.cell(texts.yes_no(d.GetAttachBook(0)));
    csv.cell(texts.yes_no(d.GetAttachBook(1)));
    csv.cell(texts.yes_no(d.GetAttachFile()));
    csv.text(d.GetAttachFileName());
    csv.cell(texts.yes_no(d.GetCompress()));
    if (d.GetInformRelay()) {
      const CMailData::RelayDevice relay = d.GetRelayDevice();
      const char* prefix = contact_prefix(relay.kind);
      if (prefix != nullptr) {
        // The node, a space and the contact prefix come before the device, so node 2 with kind R
        // gives "2 R - " followed by the word and bit; another kind gives an empty cell.
        device_cell(csv, decimal(relay.node) + " " + prefix, relay.number);
      } else {
        csv.empty();
      }
    } else {
      csv.cell(texts.get(text::kInvalid));
    }
    if (d.GetInformEvent()) {
      device_cell(csv, "V - ", d.GetEventNo());
    } else {
      csv.cell(texts.get(text::kInvalid));
    }
    csv.end_row();
  }
  return csv.take();
}

std::string export_data_loggers(const sf::DataLoggerGeneralRecord* general,
                                const sf::DataLoggerUnitRecord* units, const Texts& texts) {
  CsvText csv;
  if (general != nullptr) {
    const sf::DataLoggerGeneralRecord g = *general;
    csv.header(texts.get(text::kDataLoggerGeneralHeader));
    // Each event of the general record gives one cell: the V device when its flag is 1, the
    // "invalid" text otherwise.
    for (const sf::DataLoggerEvent& event : g.events) {
      flagged_event_cell(csv, texts, event.flag, event.number);
    }
    csv.number(g.register_offset);
    // Indexed: a range over a packed array would bind references to
    // words that need not be aligned.
    for (std::size_t i = 0; i < sizeof g.settings11 / sizeof g.settings11[0]; ++i) {
      csv.number(g.settings11[i]);
    }
    csv.number(g.list_count);
    // list_count itself is written raw, but at most kDataLoggerListMax entries are listed and none
    // when it is negative; with same_value set every entry repeats list[0], so a count of 3 with
    // list[0] = 5 gives "5,5,5,".
    const int count = std::clamp<int>(g.list_count, 0, sf::kDataLoggerListMax);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(g.same_value != 0 ? g.list[0] : g.list[i]);
    csv.text(number_list(values));
    csv.cell(texts.yes_no(g.flag != 0));
    csv.end_row();
  }
  csv.header(texts.get(text::kDataLoggerUnitsHeader));
  // Units are indexed from 0 and each row starts with the unit's own number.
  for (int n = 0; n < sf::kDataLoggerUnits; ++n) {
    const sf::DataLoggerUnitRecord& r = units[n];
    csv.number(r.unit);
    csv.cell(texts.yes_no(r.used == 1));
    csv.text(field_text(r.name));
    flagged_event_cell(csv, texts, r.first_flag, r.first_event);
    flagged_event_cell(csv, texts, r.second_flag, r.second_event);
    for (std::size_t i = 0; i < sizeof r.settings / sizeof r.settings[0]; ++i) {
      csv.number(r.settings[i]);
    }
    csv.number(r.ether_type);
    if (r.contact_flag == kFlagOn) {
      // The flag is already known to be 1 here, so kFlagOn is passed and only the kind decides
      // between a contact and an empty cell.
      contact_cell(csv, texts, kFlagOn, r.contact_kind, r.contact_number);
    } else {
      csv.cell(texts.get(text::kInvalid));
    }
    flagged_event_cell(csv, texts, r.third_flag, r.third_event);
    device_cell(csv, "V - ", r.keep_event);
    csv.number(r.answer_wait);
    if (r.keep_event_on != 0) {
      csv.empty();
      csv.cell(texts.get(text::kValid));
    } else {
      csv.cell(texts.get(text::kInvalid));
    }
    csv.end_row();
  }
  return csv.take();
}

std::string export_ftp_downloads(const sf::FtpDownloadRecord* records, const Texts& texts) {
  CsvText csv;
  csv.header(texts.get(text::kFtpDownloadsHeader));
  for (int n = 0; n < sf::kFtpDownloadCount; ++n) {
    const sf::FtpDownloadRecord& r = records[n];
    csv.number(r.number);
    csv.text(field_text(r.name));
    csv.cell(texts.yes_no(r.used == 1));
    // Four cells either way: number, text, setting346 and the newest-last text, or the "none" item
    // text and three empty cells.
    if (r.file_number != 0) {
      csv.number(r.file_number);
      csv.cell(field_text(r.text));
      csv.number(r.setting346);
      csv.cell(texts.get(text::kWriteNewestLast));
    } else {
      csv.cell(texts.get(text::kItemNone));
      csv.empty(3);
    }
    csv.cell(texts.get(r.option363 != 0 ? text::kFtpOption363On : text::kFtpOption363Off));
    // Action 0 has its own FTP text, 1 to 9 use kAction0 + action, and any other value leaves the
    // cell empty.
    if (r.action == 0) {
      csv.cell(texts.get(text::kFtpAction0));
    } else if (r.action > 0 && r.action < kActions) {
      csv.cell(texts.get(text::kAction0 + r.action));
    } else {
      csv.empty();
    }
    device_cell(csv, "V - ", r.event);
    flagged_event_cell(csv, texts, r.event_flag, r.second_event);
    csv.text(field_text(r.comment));
    csv.cell(texts.get(r.option362 != 0 ? text::kFtpOption362On : text::kFtpOption362Off));
    csv.number(r.setting84);
    csv.end_row();
  }
  return csv.take();
}

}  // namespace csvexport
