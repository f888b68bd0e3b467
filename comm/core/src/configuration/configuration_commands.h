// The bodies of the configuration exports (plclink/configuration.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "plclink/configuration.h"
#include "plclink/records.h"

namespace plclink {

// The numbered set's stations: 0, 1 to 32, 170 and 255.
bool config_station_good(int station);

// A numbered-set command of one frame: "%", the station text and
// `command` (the text from "#" on), under the transaction lock; rule T,
// and the send's result for station 255, which nobody answers.
int run_config_command(OpenRecord& open, int station, std::string_view command);

// "word": four hexadecimal characters, low byte first, and a NUL.
struct WordText {
  char text[5];
  const char* c_str() const { return text; }
};
WordText word_text(std::int32_t value);
// A six-digit field must hold its value.
bool six_digit_value(std::int64_t value);

int read_config_table(OpenRecord& open, int station, std::int16_t& count, std::int16_t* h1,
                      std::int32_t* h2, std::int32_t* h3, CgEntry* entries);
int read_config_record(OpenRecord& open, int station, CgEntry& record);
int read_config_fields(OpenRecord& open, int station, std::int16_t* a, char* b, std::int16_t* c,
                       char* d, char* e);
int write_config_range(OpenRecord& open, int station, int a, int b, std::uint32_t n,
                       const std::int16_t* values);
int read_config_range(OpenRecord& open, int station, int a, int b, std::uint32_t& n,
                      std::int16_t* values);

// The list set.
int run_config_list_command(OpenRecord& open, int station, const char* command);
int format_unit(OpenRecord& open, int station, int a, int b);
int secure_unit(OpenRecord& open, int station, const std::int32_t* rec);
int read_config_table_list(OpenRecord& open, int station, ValueList* list);
int read_config_record_list(OpenRecord& open, int station, int a, ValueList* list);
int continue_config_exchange(OpenRecord& open, RequestRecord& record, void* list);
int write_config_range_list(OpenRecord& open, int station, int b, int c, int n, ValueList* list);
int read_config_range_list(OpenRecord& open, int station, int b, int c, int d, ValueList* list);

}  // namespace plclink
