#include "network_error_log.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "message_files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace commonlib {
namespace {

namespace fs = std::filesystem;

constexpr int kAllNodes = 255;
constexpr int kBroadcastCommand = 99;
constexpr int kNodeNameLine = 54;  // general text naming node 255

// Headings; the Japanese ones are in the Japanese code page (half-width
// katakana "command" and the kanji for "station number").
constexpr const char* kCommandEn = " COMMAND:";
constexpr const char* kCommandJa = " \xBA\xCF\xDD\xC4\xDE:";
constexpr const char* kNodeEn = "<< Node:";
constexpr const char* kNodeJa = "<< \x8B\xC7\x94\xD4:";

// What each command code appends: a literal, or a network text line.
struct CommandName {
  int code;
  const char* literal;  // nullptr: network text `line`
  int line;
};

constexpr std::array<CommandName, 30> kCommands{{
    {1, "RCS ", 0},  {2, "WCS ", 0},  {3, "RCP ", 0},  {4, "WCP ", 0},  {5, "RCC ", 0},
    {6, "WCC ", 0},  {7, "SC ", 0},   {8, "RD ", 0},   {9, "WD ", 0},   {10, "SD ", 0},
    {11, "RS ", 0},  {12, "WS ", 0},  {13, "RK ", 0},  {14, "WK ", 0},  {15, nullptr, 120},
    {16, nullptr, 121}, {17, nullptr, 122}, {18, nullptr, 123}, {19, nullptr, 134},
    {20, "RR ", 0},  {22, "RT ", 0},  {23, nullptr, 124}, {24, nullptr, 125},
    {25, nullptr, 126}, {26, nullptr, 127}, {27, nullptr, 128}, {28, nullptr, 129},
    {29, nullptr, 130}, {31, "WR ", 0}, {99, nullptr, 131},
}};
constexpr int kUnknownCommandLine = 132;

std::string command_name(int command, int language, const MessageLookup& lookup) {
  for (const auto& c : kCommands) {
    if (c.code != command) continue;
    if (c.literal != nullptr) return c.literal;
    return lookup(kNetworkTexts, c.line, language);
  }
  return lookup(kNetworkTexts, kUnknownCommandLine, language);
}

// Copies `text` into a blank-padded field, never splitting a two-byte
// character of the Japanese code page.
void fill_field(char* field, std::size_t size, std::string_view text) {
  std::size_t n = 0;
  while (n < text.size()) {
    const bool lead = platform::is_cp932_lead_byte(static_cast<unsigned char>(text[n]));
    const std::size_t width = lead && n + 1 < text.size() ? 2 : 1;
    if (n + width > size) break;
    n += width;
  }
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', size - n);
}

template <std::size_t N>
void put_text(char (&field)[N], const char* format, int a, int b, int c) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), format, a, b, c);
  fill_field(field, N, buffer);
}

bool write_at(const fs::path& file, std::streamoff offset, const void* data, std::size_t size,
              bool truncate) {
  std::ios::openmode mode = std::ios::binary | std::ios::out;
  mode |= truncate ? std::ios::trunc : std::ios::in;
  std::fstream out(file, mode);
  if (!out) return false;
  out.seekp(offset);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.flush();
  return static_cast<bool>(out);
}

// The slot stored in the index; nullopt when the index is missing. An index
// that cannot be read or holds a slot outside the ring starts it over at 0
// rather than writing anywhere in the data file.
std::optional<std::uint16_t> read_next_slot(const fs::path& index) {
  std::error_code ec;
  if (!fs::exists(index, ec)) return std::nullopt;
  NetErrIndex stored{};
  std::ifstream in(index, std::ios::binary);
  in.read(reinterpret_cast<char*>(&stored), sizeof(stored));
  if (!in || stored.next_slot >= kNetErrSlots) return std::uint16_t{0};
  return stored.next_slot;
}

}  // namespace

std::string build_neterr_text(int node, int command, int language, std::string_view error_text,
                              const MessageLookup& lookup) {
  const bool japanese = language == kJapanese;
  std::string text;
  const char* command_heading = japanese ? kCommandJa : kCommandEn;
  if (command == kBroadcastCommand) {
    text = command_heading;
  } else if (node == kAllNodes) {
    text = "<< " + lookup(kGeneralTexts, kNodeNameLine, language) + command_heading;
  } else {
    text = std::string(japanese ? kNodeJa : kNodeEn) + std::to_string(node) + command_heading;
  }
  text += command_name(command, language, lookup);
  text += ">> ";
  text += error_text;
  return text;
}

NetErrRecord make_neterr_record(int number, const platform::LocalTime& time, int language,
                                std::string_view text) {
  NetErrRecord record;
  std::memset(&record, ' ', sizeof(record));
  put_text(record.number, "%d", number, 0, 0);
  const int yy = time.year % 100;
  if (language == kEnglish) {
    put_text(record.date, "%02d/%02d/%02d", time.month, time.day, yy);
  } else {
    put_text(record.date, "%02d/%02d/%02d", yy, time.month, time.day);
  }
  put_text(record.time, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  fill_field(record.text, sizeof(record.text), text);
  record.line_end[0] = '\r';
  record.line_end[1] = '\n';
  return record;
}

NetErrAppend append_neterr(const fs::path& work_folder, std::string_view text,
                           const platform::LocalTime& time, int language) {
  std::error_code ec;
  if (work_folder.empty() || !fs::is_directory(work_folder, ec)) return NetErrAppend::no_work_folder;
  const fs::path log_dir = platform::resolve_file_ci(work_folder, kNetErrFolder);
  if (!platform::ensure_dir(log_dir)) return NetErrAppend::failed;
  const fs::path index = platform::resolve_file_ci(log_dir, kNetErrIndexName);
  const fs::path data = platform::resolve_file_ci(log_dir, kNetErrDataName);

  // A missing index, or an index without its data file, starts the ring
  // afresh, so that no record is dropped while the index moves on.
  std::optional<std::uint16_t> slot = read_next_slot(index);
  const bool fresh = !slot || !fs::exists(data, ec);
  const std::uint16_t at = fresh ? 0 : *slot;

  const NetErrRecord record = make_neterr_record(at + 1, time, language, text);
  if (!write_at(data, static_cast<std::streamoff>(at) * sizeof(NetErrRecord), &record, sizeof(record),
                fresh)) {
    return NetErrAppend::failed;
  }
  const NetErrIndex next{static_cast<std::uint16_t>((at + 1) % kNetErrSlots), 0};
  if (!write_at(index, 0, &next, sizeof(next), true)) return NetErrAppend::failed;
  return NetErrAppend::logged;
}

}  // namespace commonlib
