#include "ftp_name_table.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "commonlib/ftp_names.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace commonlib {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEntryTextChars = kFtpEntrySize - 1;

bool is_lead(char c) { return platform::is_cp932_lead_byte(static_cast<unsigned char>(c)); }

// Position of the last single-byte `c`, skipping the second bytes of
// two-byte characters (which can look like "_" or "\").
std::size_t rfind_char(std::string_view text, char c, std::size_t end = std::string_view::npos) {
  std::size_t found = std::string_view::npos;
  const std::size_t limit = std::min(end, text.size());
  for (std::size_t i = 0; i < limit; ++i) {
    if (is_lead(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == c) found = i;
  }
  return found;
}

std::string cut_to_chars(std::string_view text, std::size_t max) {
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t width = is_lead(text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + width > max) break;
    n += width;
  }
  return std::string(text.substr(0, n));
}

std::string c_string(const char* data, std::size_t size) {
  std::size_t n = 0;
  while (n < size && data[n] != '\0') ++n;
  return std::string(data, n);
}

// The titles of the 600 file-master definitions; nullopt when the file
// cannot be read. Definitions past the end of a short file have none.
std::optional<std::vector<std::string>> read_file_master_titles(const fs::path& work_folder) {
  std::ifstream in(platform::resolve_file_ci(work_folder, kFileMasterName), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> titles(kFtpEntries);
  std::array<char, kFileMasterPathSize> path{};
  for (std::size_t i = 0; i < kFtpEntries; ++i) {
    in.seekg(static_cast<std::streamoff>(kFileMasterHeaderSize + i * kFileMasterEntrySize));
    in.read(path.data(), path.size());
    if (in.gcount() <= 0) break;
    const std::string text = c_string(path.data(), static_cast<std::size_t>(in.gcount()));
    if (!text.empty()) titles[i] = file_master_title(text);
    in.clear();
  }
  return titles;
}

}  // namespace

OldFtpName split_old_ftp_name(std::string_view name) {
  OldFtpName out;
  const std::size_t open = rfind_char(name, '(');
  if (open == std::string_view::npos) {
    out.title = name;
    return out;
  }
  out.title = name.substr(0, open);
  const std::size_t underscore = rfind_char(name, '_');
  if (underscore != std::string_view::npos && underscore > open) {
    out.text = cut_to_chars(name.substr(open + 1, underscore - open - 1), kEntryTextChars);
  }
  return out;
}

namespace {

// Latin letters upper-cased; the second bytes of two-byte characters stay.
std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (is_lead(upper[i])) {
      ++i;
    } else if (upper[i] >= 'a' && upper[i] <= 'z') {
      upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    }
  }
  return upper;
}

}  // namespace

std::string file_master_title(std::string_view path) {
  const std::string upper = upper_case(path);
  const std::size_t backslash = rfind_char(upper, '\\');
  const std::size_t slash = rfind_char(upper, '/');
  std::size_t cut = std::string::npos;
  if (backslash != std::string::npos) cut = backslash;
  if (slash != std::string::npos && (cut == std::string::npos || slash > cut)) cut = slash;
  return cut == std::string::npos ? upper : upper.substr(cut + 1);
}

FtpConvert convert_ftp_name_table(const fs::path& work_folder) {
  std::error_code ec;
  const fs::path table = platform::resolve_file_ci(work_folder, kFtpNameTableName);
  if (!fs::is_regular_file(table, ec) || fs::file_size(table, ec) != kFtpOldTableSize) {
    return FtpConvert::nothing_to_do;
  }
  std::vector<char> old_names(kFtpOldTableSize);
  {
    std::ifstream in(table, std::ios::binary);
    in.read(old_names.data(), static_cast<std::streamsize>(old_names.size()));
    if (!in) return FtpConvert::failed;
  }

  std::optional<std::vector<std::string>> titles;
  std::vector<char> converted(kFtpTableSize, '\0');
  for (std::size_t unit = 0; unit < kFtpUnits; ++unit) {
    const std::string name = c_string(&old_names[unit * kFtpOldNameSize], kFtpOldNameSize);
    if (name.empty()) continue;
    if (!titles) {
      titles = read_file_master_titles(work_folder);
      if (!titles) return FtpConvert::failed;
    }
    const OldFtpName parts = split_old_ftp_name(name);
    // Both sides upper-cased: the definitions' paths and the names were
    // typed by hand, in whatever case.
    const std::string title = upper_case(parts.title);
    std::size_t entry = 0;  // no definition of that title: the first one
    for (std::size_t i = 0; i < kFtpEntries; ++i) {
      if (!(*titles)[i].empty() && (*titles)[i] == title) {
        entry = i;
        break;
      }
    }
    std::copy(parts.text.begin(), parts.text.end(),
              converted.begin() + static_cast<std::ptrdiff_t>(unit * kFtpUnitSize + entry * kFtpEntrySize));
  }

  // The new table is written beside the old one and then takes its place
  // in one step, so a failure leaves the old table as it was.
  const fs::path work_file = platform::resolve_file_ci(work_folder, kFtpNameWorkName);
  {
    std::ofstream out(work_file, std::ios::binary | std::ios::trunc);
    out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(work_file, ec);
      return FtpConvert::failed;
    }
  }
  fs::rename(work_file, table, ec);
  if (ec) {
    fs::remove(work_file, ec);
    return FtpConvert::failed;
  }
  return FtpConvert::converted;
}

bool clear_ftp_entry(const fs::path& work_folder, int number) {
  if (number < 1 || number > static_cast<int>(kFtpEntries)) return false;
  std::error_code ec;
  const fs::path table = platform::resolve_file_ci(work_folder, kFtpNameTableName);
  // Only a table of the current layout: writing at these offsets into an
  // old-layout one would damage it beyond conversion.
  if (!fs::is_regular_file(table, ec) || fs::file_size(table, ec) != kFtpTableSize) return false;
  std::fstream file(table, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return false;
  const std::array<char, kFtpEntrySize> zeros{};
  for (std::size_t unit = 0; unit < kFtpUnits; ++unit) {
    file.seekp(static_cast<std::streamoff>(unit * kFtpUnitSize + (number - 1) * kFtpEntrySize));
    file.write(zeros.data(), zeros.size());
  }
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace commonlib
