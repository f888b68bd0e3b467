// Conversion and upkeep of the FTP download name table.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace commonlib {

enum class FtpConvert { converted, nothing_to_do, failed };

// The parts of an old-layout name "<title>(<text>_<rest>)": the title is
// what lies before the last "(", the text what lies between it and the last
// "_" (at most 12 characters are kept).
struct OldFtpName {
  std::string title;
  std::string text;
};
OldFtpName split_old_ftp_name(std::string_view name);

// The file title of a file-master path as the conversion compares it: the
// last path component of the upper-cased path.
std::string file_master_title(std::string_view path);

FtpConvert convert_ftp_name_table(const std::filesystem::path& work_folder);
bool clear_ftp_entry(const std::filesystem::path& work_folder, int number);

}  // namespace commonlib
