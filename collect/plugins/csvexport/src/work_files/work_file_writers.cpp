/*
 * Builds CSV for the kinds read straight from the work folder. Each export_* function names its
 * files as settings file and work copy, reads them through read_work_files, and passes the bytes
 * to a matching *_csv function. That function copies fixed-size records out with record_at and
 * writes rows through CsvText; a missing file or a record cut short ends the export with nullopt
 * instead of a partial CSV. Multi-line kinds write their key columns only on the first line of a
 * group and empty cells on later lines, and file processes read the user-file definitions only
 * when a process first names one.
 */
#include "work_files/work_file_writers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "csv/csv_text.h"
#include "settingsfiles/settingsfiles.h"
#include "work_files/sources.h"

namespace csvexport {
namespace sf = settingsfiles;
namespace {

// Colour indices 0 to 7 have texts counted from kColour0.
constexpr int kColours = 8;
// Field types run from 1 to 5 and map to kFieldType1 onward.
constexpr int kFieldTypes = 5;
constexpr int kActions = 10;
// Cells in front of the first field of a user file, and of the first item
// of a file process: a further field or item line leaves them empty.
constexpr int kUserFileLeadCells = 9;
constexpr int kProcessLeadCells = 9;
// The cells a fixed-text item leaves empty where a device item has its
// data type, conversion, station, device name, number and word count.
constexpr int kDeviceItemCells = 6;
// -1 stands for "none", both in the display event and in the full-event text.
constexpr std::int16_t kRelayNone = -1;
// Indexed by device_name_number, so 0 gives "DT" and 6 gives "m".
constexpr std::array<const char*, 7> kDeviceNames = {"DT", "LD", "FL", "SV", "EV", "dt", "m"};

}  // namespace

void colour_cell(CsvText& csv, const Texts& texts, int colour) {
  if (colour >= 0 && colour < kColours) {
    csv.cell(texts.get(text::kColour0 + colour));
  } else {
    csv.empty();
  }
}

// Type 3 gives the kFieldType1 + 2 text; 0 or 6 leave the cell empty.
void field_type_cell(CsvText& csv, const Texts& texts, int type) {
  if (type >= 1 && type <= kFieldTypes) {
    csv.cell(texts.get(text::kFieldType1 + type - 1));
  } else {
    csv.empty();
  }
}

CsvResult bit_texts_csv(std::span<const std::string> files, const Texts& texts) {
  if (files.size() < 1) return std::nullopt;
  sf::BitTextFile file;
  // The whole bit-text file is one record copied from offset 0, so a shorter file ends the export.
  if (!record_at(files[0], 0, file)) return std::nullopt;

  CsvText csv;
  csv.header(texts.get(text::kBitTextsHeader));
  for (int n = 1; n <= sf::kBitTextCount; ++n) {
    const sf::BitTextRecord& record = file.records[n - 1];
    const sf::BitTextHalf on = record.on;
    const sf::BitTextHalf off = record.off;
    // A number is left out only when both halves have no text and neither flag is 1.
    if (field_text(on.text).empty() && field_text(off.text).empty() && on.flag != 1 &&
        off.flag != 1) {
      continue;
    }
    csv.number(n, 3);
    // The on half and then the off half each write their text and two colour cells, or two empty
    // cells when the flag is not 1, so every row has the same width.
    for (const sf::BitTextHalf& half : {on, off}) {
      csv.text(field_text(half.text));
      if (half.flag != 1) {
        csv.empty(2);
      } else {
        colour_cell(csv, texts, half.colour);
        colour_cell(csv, texts, half.background);
      }
    }
    csv.end_row();
  }
  return csv.take();
}

CsvResult export_bit_texts(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kBitTexts, "W_BITCHR.$P$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  return bit_texts_csv(*files, texts);
}

CsvResult word_messages_csv(std::span<const std::string> files, const Texts& texts) {
  if (files.size() < 1) return std::nullopt;
  const std::string& bytes = files[0];
  sf::WordMessageHead head;
  if (!record_at(bytes, 0, head)) return std::nullopt;
  // A count above kMessageNumbers reads only that many messages, and a negative count reads none.
  const int count = std::clamp<int>(head.count, 0, sf::kMessageNumbers);

  CsvText csv;
  csv.header(texts.get(text::kWordMessagesHeader));
  // Allocated once and refilled for each message.
  auto message = std::make_unique<sf::WordMessage>();
  for (int m = 1; m <= count; ++m) {
    if (!record_at(bytes, sf::word_message_offset(m), *message)) return std::nullopt;
    const std::string comment = field_text(message->comment);
    bool line_open = false;
    for (int v = 0; v < sf::kMessageValues; ++v) {
      const sf::MessageRow row = message->rows[v];
      const std::string value_text = field_text(row.text);
      // A value row is listed when it has text or its background flag applies.
      if (value_text.empty() && row.background_flag != sf::kBackgroundApplies) continue;
      // The first listed row carries the message number and comment, and later rows leave those
      // two cells empty.
      if (!line_open) {
        csv.number(m, 3);
        csv.text(comment);
        line_open = true;
      } else {
        csv.empty(2);
      }
      csv.number(v, 4);
      csv.text(value_text);
      if (row.background_flag != sf::kBackgroundApplies) {
        csv.empty(2);
      } else {
        colour_cell(csv, texts, row.colour);
        colour_cell(csv, texts, row.background);
      }
      csv.end_row();
    }
    // A message with no listed value but a comment still gets one line with its number and
    // comment.
    if (!line_open && !comment.empty()) {
      csv.number(m, 3);
      csv.text(comment);
      csv.end_row();
    }
  }
  return csv.take();
}

CsvResult export_word_messages(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kWordMessages, "W_WRDMSG.$P$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  return word_messages_csv(*files, texts);
}

CsvResult formulas_csv(std::span<const std::string> files, const Texts& texts) {
  if (files.size() < 2) return std::nullopt;

  CsvText csv;
  csv.header(texts.get(text::kFormulasHeader));
  for (int n = 1; n <= sf::kFormulaCount; ++n) {
    sf::FormulaRecord record;
    sf::FormulaComment comment;
    // Record n sits at kFormulaRecordsOffset + (n-1) record sizes in the first file, and comment n
    // at (n-1) comment sizes in the second; n = 3 reads the third of each.
    if (!record_at(files[0], sf::kFormulaRecordsOffset + (n - 1) * sizeof record, record) ||
        !record_at(files[1], (n - 1) * sizeof comment, comment)) {
      return std::nullopt;
    }
    const std::string comment_text = field_text(comment.text);
    const std::string read = field_text(record.read);
    const std::string write = field_text(record.write);
    // Formulas with no comment, read text or write text are skipped.
    if (comment_text.empty() && read.empty() && write.empty()) continue;
    csv.number(n, 3);
    csv.text(comment_text);
    csv.text(read);
    csv.text(write);
    csv.end_row();
  }
  return csv.take();
}

CsvResult export_formulas(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kFormulas, "W_WRDCAL.$P$"},
                                {sf::names::kFormulaComments, "W_WRDCAL.$C$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  return formulas_csv(*files, texts);
}

CsvResult user_files_csv(std::span<const std::string> files, const Texts& texts) {
  if (files.size() < 2) return std::nullopt;

  CsvText csv;
  csv.header(texts.get(text::kUserFilesHeader));
  auto definition = std::make_unique<sf::UserFileDefinition>();
  for (int n = 1; n <= sf::kUserFileCount; ++n) {
    sf::UserFileComment comment;
    if (!record_at(files[0], sf::user_file_offset(n), *definition) ||
        !record_at(files[1], (n - 1) * sizeof comment, comment)) {
      return std::nullopt;
    }
    csv.number(n);
    csv.text(field_text(comment.text));
    csv.cell(field_text(definition->file_name));
    csv.number(definition->record_quantity);
    csv.cell(texts.get(definition->write_mode == 0 ? text::kWriteNewestFirst
                                                    : text::kWriteNewestLast));
    // Only the low 16 bits are kept, as a signed value, so 0x0001FFFF becomes 0xFFFF, reads as -1
    // and shows "none".
    const auto display_event = static_cast<std::int16_t>(definition->display_event & 0xFFFF);
    if (display_event == kRelayNone) {
      csv.cell(texts.get(text::kNone));
    } else {
      csv.cell("V " + decimal(display_event));
    }
    csv.cell(texts.get(definition->when_full == 0 ? text::kWhenFullContinue
                                                   : text::kWhenFullStop));
    const std::string full_event = field_text(definition->full_event);
    // full_event is text: "-1" matches kRelayNone, and text that does not start with a number
    // reads 0 and is written as it stands.
    if (std::atoi(full_event.c_str()) == kRelayNone) {
      csv.cell(texts.get(text::kNone));
    } else {
      csv.cell(full_event);
    }
    if (definition->decimals == 0) {
      csv.cell(texts.get(text::kNone));
    } else {
      csv.number(definition->decimals);
    }
    // The field count is kept within the fields array, so a negative count writes no field lines.
    const int fields = std::clamp<int>(definition->field_count, 0, sf::kUserFileFields);
    for (int i = 0; i < fields; ++i) {
      if (i > 0) csv.empty(kUserFileLeadCells);
      const sf::UserFileField& field = definition->fields[i];
      csv.number(i + 1);
      field_type_cell(csv, texts, field.type);
      csv.cell(field_text(field.comment));
      csv.end_row();
    }
    // A definition without fields still ends its row, so each user file has at least one line.
    if (fields == 0) csv.end_row();
  }
  return csv.take();
}

CsvResult export_user_files(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kUserFiles, "W_USRFFL.$P$"},
                                {sf::names::kUserFileComments, "W_USRFFL.$C$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  return user_files_csv(*files, texts);
}

namespace {

// Writes the item number, field type and kind text. A device item then adds data type, conversion,
// station, device name, number and word count, a fixed text adds six empty cells and its text, and
// any other kind adds nothing; the row is ended here.
void process_item_line(CsvText& csv, const Texts& texts, int i, const sf::ProcessItem& item,
                       std::int16_t field_type) {
  namespace pi = sf::process_item;
  csv.number(i + 1);
  field_type_cell(csv, texts, field_type);
  switch (item.kind) {
    case pi::kNone: csv.cell(texts.get(text::kItemNone)); break;
    case pi::kDevice: csv.cell(texts.get(text::kItemDevice)); break;
    case pi::kFixedText: csv.cell(texts.get(text::kItemFixedText)); break;
    default: csv.empty(); break;
  }
  if (item.kind == pi::kDevice) {
    const std::string conversion = decimal(item.conversion);
    switch (item.data_type) {
      case pi::kNumber:
        csv.cell(texts.get(text::kDataNumber));
        // Conversion 0 shows the no-conversion text and any other value goes through
        // kFormulaFormat; a message type always goes through kMessageFormat.
        if (item.conversion == 0) {
          csv.cell(texts.get(text::kNoConversion));
        } else {
          csv.cell(fill_format(texts.get(text::kFormulaFormat), {conversion}));
        }
        break;
      case pi::kMessage:
        csv.cell(texts.get(text::kDataMessage));
        csv.cell(fill_format(texts.get(text::kMessageFormat), {conversion}));
        break;
      // Other data types keep the conversion column as an empty cell.
      default:
        csv.cell(texts.get(text::kDataOther));
        csv.empty();
        break;
    }
    csv.number(item.station, 3);
    if (item.device_name_number >= 0 &&
        item.device_name_number < static_cast<int>(kDeviceNames.size())) {
      csv.cell(kDeviceNames[static_cast<std::size_t>(item.device_name_number)]);
    } else {
      csv.empty();
    }
    csv.cell(field_text(item.device_number));
    csv.number(item.word_count, 2);
  } else if (item.kind == pi::kFixedText) {
    csv.empty(kDeviceItemCells);
    csv.cell(field_text(item.fixed_text));
  }
  csv.end_row();
}

}  // namespace

CsvResult file_processes_csv(std::span<const std::string> files, const UserFilesSource& user_files,
                             const Texts& texts) {
  if (files.size() < 3) return std::nullopt;
  // Stays null until a process first names a user file, then points at the text user_files
  // returned, which later processes reuse.
  const std::string* definitions = nullptr;

  CsvText csv;
  csv.header(texts.get(text::kFileProcessesHeader));
  auto process = std::make_unique<sf::ProcessRecord>();
  auto definition = std::make_unique<sf::UserFileDefinition>();
  for (int n = 1; n <= sf::kFileProcessCount; ++n) {
    sf::FileTriggerRecord trigger;
    sf::UserFileComment comment;
    // Processes and triggers start after a PlcFileHeader, while comments start at offset 0.
    if (!record_at(files[0], sizeof(sf::PlcFileHeader) + (n - 1) * sizeof *process, *process) ||
        !record_at(files[1], sizeof(sf::PlcFileHeader) + (n - 1) * sizeof trigger, trigger) ||
        !record_at(files[2], (n - 1) * sizeof comment, comment)) {
      return std::nullopt;
    }
    csv.number(n);
    csv.text(field_text(comment.text));
    csv.cell(texts.yes_no(trigger.enabled == 1));
    if (process->user_file == 0) {
      csv.cell(texts.get(text::kNone));
    } else {
      csv.number(process->user_file);
    }
    if (process->action >= 0 && process->action < kActions) {
      csv.cell(texts.get(text::kAction0 + process->action));
    } else {
      csv.empty();
    }
    csv.cell((trigger.trigger_kind != sf::kFileTriggerRelay ? "V-" : "M-") +
             field_text(trigger.trigger_number));
    if (trigger.relay_flag != 0) {
      csv.cell(fill_format(texts.get(text::kRelayFormat),
                           {decimal(trigger.relay_station), field_text(trigger.relay_name),
                            field_text(trigger.relay_number)}));
    } else {
      csv.empty();
    }
    if (trigger.event_flag != 0) {
      csv.cell("V " + field_text(trigger.event_number));
    } else {
      csv.empty();
    }
    csv.text(field_text(trigger.message));

    const int user_file = process->user_file;
    // A user file outside 1 to kUserFileCount ends the row after the trigger cells, with no item
    // lines.
    if (user_file < 1 || user_file > sf::kUserFileCount) {
      csv.end_row();
      continue;
    }
    if (definitions == nullptr) {
      definitions = user_files();
      // If the definitions cannot be read, the whole export fails.
      if (definitions == nullptr) return std::nullopt;
    }
    if (!record_at(*definitions, sf::user_file_offset(user_file), *definition)) {
      return std::nullopt;
    }
    // The item count is kept within 0 to kProcessItems, and each later item line starts with
    // kProcessLeadCells empty cells.
    const int items = std::clamp<int>(process->item_count, 0, sf::kProcessItems);
    for (int i = 0; i < items; ++i) {
      if (i > 0) csv.empty(kProcessLeadCells);
      process_item_line(csv, texts, i, process->items[i], definition->fields[i].type);
    }
    // A process with no items still ends its row.
    if (items == 0) csv.end_row();
  }
  return csv.take();
}

CsvResult export_file_processes(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kFileProcesses, "W_FSRKFL.$P$"},
                                {sf::names::kFileTriggers, "W_FLTRIG.$P$"},
                                {sf::names::kFileProcessComments, "W_FSRKFL.$C$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  // The user-file definitions are read when a process names one.
  std::optional<std::string> definitions;
  // Reads the user-file settings file, never a work copy, at most once, and returns a pointer into
  // `definitions`; that pointer lives as long as this function, which outlasts the call below.
  const UserFilesSource user_files = [&]() -> const std::string* {
    if (!definitions) {
      const WorkFileName name[] = {{sf::names::kUserFiles, nullptr}};
      auto read = read_work_files(work, name);
      if (!read) return nullptr;
      definitions = std::move(read->front());
    }
    return &*definitions;
  };
  return file_processes_csv(*files, user_files, texts);
}

CsvResult relays_csv(std::span<const std::string> files, const Texts& texts) {
  if (files.size() < 2) return std::nullopt;

  CsvText csv;
  csv.header(texts.get(text::kRelaysHeader));
  for (int s = 0; s < sf::kRelaySets; ++s) {
    sf::RelaySetComment comment;
    // Comment s sits at s comment sizes in the second file, and the entries of set s at
    // relay_set_offset(s) plus j entry sizes in the first.
    if (!record_at(files[1], s * sizeof comment, comment)) return std::nullopt;
    for (int j = 0; j < sf::kRelayEntries; ++j) {
      sf::RelayEntry entry;
      if (!record_at(files[0], sf::relay_set_offset(s) + j * sizeof entry, entry)) {
        return std::nullopt;
      }
      // Entries whose execute word is 0 are skipped.
      if (entry.execute == 0) continue;
      if (j == 0) {
        csv.number(s, 2);
        csv.text(field_text(comment.text));
      } else {
        csv.empty(2);
      }
      // Entries are numbered from 1 with width 3, while sets are numbered from 0 with width 2.
      csv.number(j + 1, 3);
      csv.text(field_text(entry.comment));
      csv.number(entry.node, 3);
      // Areas WR and WL prefix the first word padded to four digits; any other area leaves the
      // cell empty.
      if (entry.area == sf::kRelayAreaWR) {
        csv.cell("WR " + decimal(entry.first_word, 4));
      } else if (entry.area == sf::kRelayAreaWL) {
        csv.cell("WL " + decimal(entry.first_word, 4));
      } else {
        csv.empty();
      }
      csv.number(entry.word_count, 2);
      csv.end_row();
    }
  }
  return csv.take();
}

CsvResult export_relays(const std::filesystem::path& work, const Texts& texts) {
  const WorkFileName names[] = {{sf::names::kRelays, "W_RELAY.$P$"},
                                {sf::names::kRelayComments, "W_RELAY.$C$"}};
  auto files = read_work_files(work, names);
  if (!files) return std::nullopt;
  return relays_csv(*files, texts);
}

}  // namespace csvexport
