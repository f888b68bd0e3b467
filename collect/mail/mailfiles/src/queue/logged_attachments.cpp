/*
 * Deletes attachment files named in a semicolon list. AttachmentPaths cuts the list, trims blanks
 * and drops empty pieces, with no special meaning for quotes. DeleteListedFiles removes each
 * absolute path whose link-resolved location is a regular file strictly below the resolved log
 * folder, and returns how many were removed.
 */
#include "mailfiles/logged_attachments.h"

#include <system_error>

namespace mailfiles {
namespace {

namespace fs = std::filesystem;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view piece) {
  while (!piece.empty() && is_blank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && is_blank(piece.back())) piece.remove_suffix(1);
  return piece;
}

bool lies_inside(const fs::path& file, const fs::path& folder) {
  const fs::path relative = file.lexically_relative(folder);
  // The relative path is empty when the two paths cannot be related, and "." when the file is the
  // folder itself. Example: /log/a/b against /log gives a/b, which is kept; /logs/x gives
  // ../logs/x, which is refused.
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

}  // namespace

std::vector<std::string> AttachmentPaths(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t cut = list.find(';');
    const std::string_view piece = trimmed(list.substr(0, cut));
    if (!piece.empty()) paths.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return paths;
}

int DeleteListedFiles(std::string_view list, const fs::path& log_folder) {
  // With no log folder, or one that cannot be resolved to a directory, nothing is deleted and 0 is
  // returned.
  if (log_folder.empty()) return 0;
  std::error_code ec;
  const fs::path folder = fs::canonical(log_folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return 0;
  int deleted = 0;
  for (const std::string& listed : AttachmentPaths(list)) {
    const fs::path path(listed);
    // Relative paths are skipped rather than read against the current folder.
    if (!path.is_absolute()) continue;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec) || !lies_inside(real, folder)) continue;
    if (fs::remove(real, ec)) ++deleted;
  }
  return deleted;
}

int DeleteLoggedAttachments(const SendMail& mail, const fs::path& log_folder) {
  return DeleteListedFiles(mail.attachments, log_folder);
}

}  // namespace mailfiles
