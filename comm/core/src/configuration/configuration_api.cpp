// Exports of the configuration commands.
#include "plclink/configuration.h"

#include <cstdio>

#include "configuration/configuration_commands.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// Room for "#", a four-character code, two four-character words and the NUL (5 + 8 + 1 = 14);
// snprintf cuts anything longer.
constexpr std::size_t kCommandChars = 40;

// "#" + code and its word fields.
struct CommandText {
  char text[kCommandChars];
};

// word_text writes four hexadecimal characters, low byte first, so words_command("CG05", 0x1234)
// gives "#CG053412".
CommandText words_command(const char* code, std::int32_t a) {
  CommandText command{};
  std::snprintf(command.text, sizeof command.text, "#%s%s", code, word_text(a).c_str());
  return command;
}

// The two-word form, e.g. "#CG03" + word(a) + word(b), 13 characters before the NUL.
CommandText words_command(const char* code, std::int32_t a, std::int32_t b) {
  CommandText command{};
  std::snprintf(command.text, sizeof command.text, "#%s%s%s", code, word_text(a).c_str(),
                word_text(b).c_str());
  return command;
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbered set.

PLCLINK_API std::int32_t QorCG00(OpenRecord* open, std::int16_t station, std::uint8_t a,
                                 std::int32_t b) {
  // `b` is written with %06X, so it must lie in 0 to 0xFFFFFF or the field would widen; `a` is a
  // byte as two digits, e.g. a 5, b 0x1A gives "#CG000500001A".
  if (open == nullptr || !six_digit_value(b)) return kErrBadArgument;
  CommandText command{};
  std::snprintf(command.text, sizeof command.text, "#CG00%02X%06X", static_cast<unsigned>(a),
                static_cast<unsigned>(b));
  return run_config_command(*open, station, command.text);
}

PLCLINK_API std::int32_t QorCG01(OpenRecord* open, std::int16_t station, std::int32_t flag,
                                 std::int32_t a, std::int32_t b, std::int32_t c) {
  // `b` is checked only when flag is set, because the release form (flag 0) never writes it.
  if (open == nullptr || (flag != 0 && !six_digit_value(b))) return kErrBadArgument;
  CommandText command{};
  if (flag != 0) {
    // Set form: "#CG011", word a, six-digit b and word c, 20 characters in all.
    std::snprintf(command.text, sizeof command.text, "#CG011%s%06X%s", word_text(a).c_str(),
                  static_cast<unsigned>(b), word_text(c).c_str());
  } else {
    // Release form: "#CG010" and fourteen zeros, the width of the set form's word, six-digit and
    // word fields (4 + 6 + 4).
    std::snprintf(command.text, sizeof command.text, "#CG010%s", "00000000000000");
  }
  return run_config_command(*open, station, command.text);
}

// `count` goes in as the room in `entries` and comes back as the number of entries read; h1 to h3
// may each be null and are then not written.
PLCLINK_API std::int32_t QorCG020(OpenRecord* open, std::int16_t station, std::int16_t* count,
                                  std::int16_t* h1, std::int32_t* h2, std::int32_t* h3,
                                  CgEntry* entries) {
  if (open == nullptr || count == nullptr) return kErrBadArgument;
  return read_config_table(*open, station, *count, h1, h2, h3, entries);
}

// record.first picks the record to read; on success the whole CgEntry is overwritten with the
// decoded one.
PLCLINK_API std::int32_t QorCG021(OpenRecord* open, std::int16_t station, CgEntry* rec) {
  if (open == nullptr || rec == nullptr) return kErrBadArgument;
  return read_config_record(*open, station, *rec);
}

// Each of the five outputs may be null and is then skipped.
PLCLINK_API std::int32_t QorCG022(OpenRecord* open, std::int16_t station, std::int16_t* a,
                                  char* b, std::int16_t* c, char* d, char* e) {
  if (open == nullptr) return kErrBadArgument;
  return read_config_fields(*open, station, a, b, c, d, e);
}

// The numbered set goes through run_config_command, which checks the station, takes the
// transaction lock and prefixes "%" and the station text.
PLCLINK_API std::int32_t QorCG03(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_command(*open, station, words_command("CG03", a, b).text);
}

PLCLINK_API std::int32_t QorCG04(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_command(*open, station, words_command("CG04", a, b).text);
}

// One-word commands: only `a`, cut to 16 bits by word_text.
PLCLINK_API std::int32_t QorCG05(OpenRecord* open, std::int16_t station, std::int32_t a) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_command(*open, station, words_command("CG05", a).text);
}

PLCLINK_API std::int32_t QorCG06(OpenRecord* open, std::int16_t station, std::int32_t a) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_command(*open, station, words_command("CG06", a).text);
}

// write_config_range refuses a `b` or `n` beyond six hexadecimal digits and a null `values` when n
// is above 0.
PLCLINK_API std::int32_t QorCG09(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, std::uint32_t n, const std::int16_t* values) {
  if (open == nullptr) return kErrBadArgument;
  return write_config_range(*open, station, a, b, n, values);
}

// `n` goes in as the number of words asked for and comes back as the count the reply announces,
// never more than was asked.
PLCLINK_API std::int32_t QorCG0D(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, std::uint32_t* n, std::int16_t* values) {
  if (open == nullptr || n == nullptr) return kErrBadArgument;
  return read_config_range(*open, station, a, b, *n, values);
}

// ---------------------------------------------------------------------------
// List set.

PLCLINK_API std::int32_t qor_cnf_format(OpenRecord* open, std::int16_t station, std::int32_t a,
                                        std::int32_t b) {
  // List set: results come back through ValueLists or the command's result, and the station is
  // written by the list set's own station text.
  if (open == nullptr) return kErrBadArgument;
  return format_unit(*open, station, a, b);
}

// The list set's release is the short text "#CG0100000", not the numbered set's fourteen-zero
// form.
PLCLINK_API std::int32_t qor_cnf_releaseA(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_list_command(*open, station, "#CG0100000");
}

// `rec` is a slot array: rec[1] must be 5 and rec[2] to rec[4] carry the word, six-digit and word
// fields.
PLCLINK_API std::int32_t qor_cnf_secure(OpenRecord* open, std::int16_t station,
                                        const std::int32_t* rec) {
  if (open == nullptr) return kErrBadArgument;
  return secure_unit(*open, station, rec);
}

// The list needs a capacity of at least 11 slots: header slots 2 to 5 and room for an entry from
// slot 6.
PLCLINK_API std::int32_t qor_cnfctl_readA(OpenRecord* open, std::int16_t station, ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return read_config_table_list(*open, station, list);
}

PLCLINK_API std::int32_t qor_cnfctl_read(OpenRecord* open, std::int16_t station, std::int32_t a,
                                         ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return read_config_record_list(*open, station, a, list);
}

// The third argument is ignored; the exchange continues only when the record's result is
// kMoreFrames.
PLCLINK_API std::int32_t qor_cnfrd_process_delimiter(OpenRecord* open, RequestRecord* record,
                                                     std::int32_t /*unused*/, void* list) {
  if (open == nullptr || record == nullptr) return kErrBadArgument;
  return continue_config_exchange(*open, *record, list);
}

// The same command text as QorCG06, sent through the list set's single-frame path and station
// text.
PLCLINK_API std::int32_t qor_cnfdat_clear(OpenRecord* open, std::int16_t station, std::int32_t a) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_list_command(*open, station, words_command("CG06", a).text);
}

// Same text as QorCG03 ("#CG03" and two words), on the list set's path.
PLCLINK_API std::int32_t qor_cnfcod_change(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_list_command(*open, station, words_command("CG03", a, b).text);
}

// Same text as QorCG04, on the list set's path.
PLCLINK_API std::int32_t qor_cnfsvc_change(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t b) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_list_command(*open, station, words_command("CG04", a, b).text);
}

PLCLINK_API std::int32_t qor_cnf_service(OpenRecord* open, std::int16_t station, std::int32_t a) {
  if (open == nullptr) return kErrBadArgument;
  return run_config_list_command(*open, station, words_command("CG05", a).text);
}

// The list must hold exactly n values: its fill slot must be n + kValueListFirstValueSlot, and the
// values are taken out of the list as they are sent.
PLCLINK_API std::int32_t qor_cnfdat_writeW(OpenRecord* open, std::int16_t station, std::int32_t b,
                                           std::int32_t c, std::int32_t n, ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return write_config_range_list(*open, station, b, c, n, list);
}

// `d` is the number of words asked for; the reader writes no more than that into the list.
PLCLINK_API std::int32_t qor_cnfdat_readW(OpenRecord* open, std::int16_t station, std::int32_t b,
                                          std::int32_t c, std::int32_t d, ValueList* list) {
  if (open == nullptr) return kErrBadArgument;
  return read_config_range_list(*open, station, b, c, d, list);
}
