// Sheet definitions files for tests: records made by code, and tables to
// read them into.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "settingsfiles/sheet_definitions_file.h"
#include "sheet/sheet_tables.h"

namespace tavro_test {

using settingsfiles::SheetDefinitionRecord;
namespace record = settingsfiles::sheet_record;

// Starts every record from zero. The device letters are copied without a NUL and cut at the
// field's size, so a shorter name is ended only by the zeroed bytes. The row goes to cell1, and
// word_count 1 and cell2 2 are the defaults every maker below starts from.
inline SheetDefinitionRecord sheet_record(std::int16_t type, std::int16_t station, const char* device,
                                          std::int16_t number, std::int16_t row) {
  SheetDefinitionRecord r{};
  r.type = type;
  r.station = station;
  std::memcpy(r.device, device, std::min<std::size_t>(std::strlen(device), sizeof r.device));
  r.number = number;
  r.word_count = 1;
  r.cell1 = row;
  r.cell2 = 2;
  return r;
}

// A contact record, whose definition defaults to 1.
inline SheetDefinitionRecord contact(std::int16_t station, const char* letter, std::int16_t number, std::int16_t row,
                                     std::int16_t definition = 1) {
  SheetDefinitionRecord r = sheet_record(record::kContact, station, letter, number, row);
  r.definition = definition;
  return r;
}

// An event is always a V device on station 1, with definition 1.
inline SheetDefinitionRecord event(std::int16_t number, std::int16_t row) {
  SheetDefinitionRecord r = sheet_record(record::kEvent, 1, "V", number, row);
  r.definition = 1;
  return r;
}

// Word records default to the value format, one word and definition 0. The text and word-count
// cases override these.
inline SheetDefinitionRecord word(std::int16_t station, const char* letters, std::int16_t number, std::int16_t row,
                                  std::int16_t format = record::kFormatValue, std::int16_t words = 1,
                                  std::int16_t definition = 0) {
  SheetDefinitionRecord r = sheet_record(record::kWord, station, letters, number, row);
  r.format = format;
  r.word_count = words;
  r.definition = definition;
  return r;
}

// The type is passed in, so the same maker builds both kStationState and kStationOnOff records.
// They have no device letters and number 0.
inline SheetDefinitionRecord station_state(std::int16_t type, std::int16_t station, std::int16_t row) {
  SheetDefinitionRecord r = sheet_record(type, station, "", 0, row);
  r.definition = 1;
  return r;
}

// A head whose count is `count` (the number of records when negative) and
// the records.
inline std::string sheet_bytes(const std::vector<SheetDefinitionRecord>& records, int count = -1) {
  // The head is zero-filled at its full size, and only its first two bytes get the count. Records
  // are then appended as their raw in-memory bytes.
  std::string bytes(sizeof(settingsfiles::SheetDefinitionsHead), '\0');
  // Worked example: two records with count -1 write 2, while count 3 writes a head that promises
  // one more record than follows.
  const auto head_count = static_cast<std::int16_t>(count < 0 ? static_cast<int>(records.size()) : count);
  std::memcpy(bytes.data(), &head_count, sizeof head_count);
  for (const SheetDefinitionRecord& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  return bytes;
}

}  // namespace tavro_test
