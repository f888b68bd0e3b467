/*
 * Turns the raw bytes of process, user-file and index records into structs, clamping counts so
 * later loops stay inside the fixed arrays, and builds the text the file processes write.
 * FormatValueRow assembles one CSV row from a user file's columns, a process's items and the
 * values read for them. InsertRowWithLimit and PrependFileLog rebuild a whole value file or log
 * around one new line, sharing split_lines so a last line without LF still counts. None of these
 * functions touch files or shared state.
 */
#include "events/file_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavro {

using namespace settingsfiles;

// A negative item count becomes 0 without setting clamped, while a count above kProcessItems or a
// word count above kItemWordsMax is cut and flagged; word counts are checked in every item slot,
// not only the first item_count.
std::optional<ProcessView> parse_process(std::string_view bytes) {
  if (bytes.size() < sizeof(ProcessRecord)) return std::nullopt;
  ProcessView view;
  std::memcpy(&view.record, bytes.data(), sizeof view.record);
  ProcessRecord& r = view.record;
  if (r.item_count < 0) r.item_count = 0;
  if (r.item_count > kProcessItems) {
    r.item_count = kProcessItems;
    view.clamped = true;
  }
  for (ProcessItem& item : r.items) {
    if (item.word_count > kItemWordsMax) {
      item.word_count = kItemWordsMax;
      view.clamped = true;
    }
  }
  return view;
}

std::optional<UserFileDefinition> parse_user_file(std::string_view bytes) {
  if (bytes.size() < sizeof(UserFileDefinition)) return std::nullopt;
  UserFileDefinition user;
  std::memcpy(&user, bytes.data(), sizeof user);
  // Forcing the last byte to NUL keeps file_name a terminated string even when the record fills
  // the array.
  user.file_name[sizeof user.file_name - 1] = '\0';
  user.field_count =
      static_cast<std::int16_t>(std::clamp<int>(user.field_count, 0, kUserFileFields));
  return user;
}

std::optional<IndexBlock> parse_index_block(std::string_view bytes) {
  if (bytes.size() < sizeof(IndexBlock)) return std::nullopt;
  IndexBlock block;
  std::memcpy(&block, bytes.data(), sizeof block);
  block.count = static_cast<std::int16_t>(std::clamp<int>(block.count, 0, kProcessItems));
  for (int i = 0; i < block.count; ++i) {
    IndexItem& item = block.items[i];
    // Word counts stay at least 1 and positions stay inside the record, so a read asks for at
    // least one word and the position can index items; only the first count entries are touched.
    item.word_count = static_cast<std::int16_t>(std::clamp<int>(item.word_count, 1, kItemWordsMax));
    item.position = static_cast<std::int16_t>(std::clamp<int>(item.position, 0, kProcessItems - 1));
  }
  return block;
}

namespace {

bool is_lead_byte(unsigned c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool is_trail_byte(unsigned c) {
  return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 15), value);
  return text;
}

}  // namespace

std::string WordCharacters(const std::vector<std::int16_t>& words, std::int16_t language,
                           bool shift_jis_reverse) {
  std::string out;
  for (std::int16_t word : words) {
    const unsigned low = static_cast<std::uint16_t>(word) & 0xFF;
    const unsigned high = static_cast<std::uint16_t>(word) >> 8;
    bool high_first = false;
    if (language == 0) {
      // Only languages 0 and 2 can put the high byte first: 0 when both byte checks pass and
      // shift_jis_reverse is off, 2 when the low byte is 0x80 or above; language 1 with word
      // 0x4142 gives 0x42 then 0x41.
      high_first = !shift_jis_reverse && is_lead_byte(high) && is_trail_byte(low);
    } else if (language == 2) {
      high_first = low >= 0x80;
    }
    const unsigned first = high_first ? high : low;
    const unsigned second = high_first ? low : high;
    // A zero byte ends the whole string, so later words are dropped: word 0x0041 taken low first
    // gives one character and stops.
    if (first == 0) break;
    out.push_back(static_cast<char>(first));
    if (second == 0) break;
    out.push_back(static_cast<char>(second));
  }
  return out;
}

std::string FormatValueRow(const UserFileDefinition& user, const ProcessRecord& process,
                           const std::vector<ItemValue>& values, const platform::LocalTime& now,
                           std::int16_t language) {
  std::string row;
  char text[64];
  // Column i takes process item i and the value whose position is i; other column types, or
  // columns past item_count, get an empty quoted field.
  for (int i = 0; i < user.field_count && i < kUserFileFields; ++i) {
    const std::int16_t type = user.fields[i].type;
    if (type == field_type::kDate) {
      if (language == 0 || language == 2) {
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", now.year, now.month, now.day);
      } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.month, now.day, now.year);
      }
      row += quoted(text);
    } else if (type == field_type::kTime) {
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
      row += quoted(text);
    } else if (type >= field_type::kText && type <= field_type::kReal && i < process.item_count) {
      const ProcessItem& item = process.items[i];
      if (item.kind == process_item::kFixedText) {
        row +=
            quoted(std::string(item.fixed_text, strnlen(item.fixed_text, sizeof item.fixed_text)));
      } else if (item.kind == process_item::kDevice) {
        const auto value =
            std::ranges::find(values, static_cast<std::int16_t>(i), &ItemValue::position);
        if (value == values.end()) {
          row += quoted("");
        } else if (item.data_type == process_item::kNumber) {
          // An integer column truncates toward zero (3.7 gives 3); a real column writes
          // user.decimals digits unquoted, a text column the same digits in quotes.
          if (type == field_type::kInteger) {
            row += std::to_string(static_cast<long long>(value->value));
          } else if (type == field_type::kReal) {
            row += fixed(value->value, user.decimals);
          } else {
            row += quoted(fixed(value->value, user.decimals));
          }
        } else if (item.data_type == process_item::kFloat) {
          row += fixed(value->value, user.decimals);
        } else {
          row += quoted(value->text);
        }
      } else {
        row += quoted("");
      }
    } else {
      row += quoted("");
    }
    row += ",";
  }
  // Drops the comma after the last column; with no columns the row is just CR LF.
  if (!row.empty()) row.pop_back();
  return row + "\r\n";
}

namespace {

// The text split after each LF (a last line without one counts).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, take));
    text.remove_prefix(take);
  }
  return lines;
}

std::string with_line_end(std::string_view line) {
  std::string out(line);
  if (out.empty() || out.back() != '\n') out += "\r\n";
  return out;
}

}  // namespace

// Kept lines keep their own endings, and only a line without LF gains CR LF. Example with old
// "a\nb\nc": order 0 gives row, a, b, so c is dropped and the line count stays 3; any other order
// gives b, c with CR LF added, then row.
std::string InsertRowWithLimit(std::string_view old, std::string_view row, std::int16_t order) {
  std::vector<std::string_view> lines = split_lines(old);
  std::string out;
  if (order == 0) {
    out = std::string(row);
    if (!lines.empty()) lines.pop_back();
    for (std::string_view line : lines) out += with_line_end(line);
  } else {
    for (std::size_t i = 1; i < lines.size(); ++i) out += with_line_end(lines[i]);
    out += row;
  }
  return out;
}

// Empty text gives 0; 5 lines with most 3 give 3.
int CountLines(std::string_view text, int most) {
  return static_cast<int>(
      std::min<std::size_t>(split_lines(text).size(), static_cast<std::size_t>(most)));
}

std::string PrependFileLog(std::string_view old, std::string_view line) {
  std::string out(line);
  const std::vector<std::string_view> lines = split_lines(old);
  // At most kFileLogLines − 1 old lines are kept, so with the new line the log never exceeds
  // kFileLogLines.
  for (std::size_t i = 0; i < lines.size() && i + 1 < static_cast<std::size_t>(kFileLogLines);
       ++i) {
    out += with_line_end(lines[i]);
  }
  return out;
}

// The text is cut to 60 characters and padded to 40, so with a four-digit year a line is 62 to 82
// bytes including CR LF.
std::string FileLogLine(const platform::LocalTime& now, const std::string& text) {
  char line[128];
  std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d %-40s\r\n", now.year, now.month,
                now.day, now.hour, now.minute, now.second, text.substr(0, 60).c_str());
  return line;
}

}  // namespace tavro
