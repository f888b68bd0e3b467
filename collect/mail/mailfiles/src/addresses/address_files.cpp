#include <cerrno>

#include "address_codec.h"
#include "mailfiles/address_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace mailfiles {
namespace {

namespace fs = std::filesystem;

// The file's bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> read_bytes(const fs::path& folder, const char* name) {
  if (folder.empty()) return std::nullopt;
  const auto file = platform::find_file_ci(folder, name);
  if (!file) return std::nullopt;
  auto bytes = platform::atomic_file::read(*file);
  if (!bytes || !bytes->has_value()) return std::nullopt;
  return std::move(**bytes);
}

// Replaces the file whole: the open result when it cannot be created, the
// write result when writing it failed.
int replace(const fs::path& folder, const char* name, const std::string& bytes, int open_failed,
            int write_failed) {
  // An empty folder would put the file wherever the program happens to run.
  if (folder.empty()) return open_failed;
  auto written = platform::atomic_file::replace(platform::resolve_file_ci(folder, name), bytes);
  if (written) return kAddressFileOk;
  const int code = written.error().code;
  const bool cannot_create = code == ENOENT || code == ENOTDIR || code == EACCES ||
                             code == EPERM || code == EROFS || code == EISDIR;
  return cannot_create ? open_failed : write_failed;
}

}  // namespace

AddressTextCheck CheckAddressText(std::string_view text) {
  if (text.size() > kAddressTextMax) return AddressTextCheck::too_long;
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return AddressTextCheck::line_break;
  }
  // The second byte of a two-byte character is never a double quote.
  if (text.find('"') != std::string_view::npos) return AddressTextCheck::double_quote;
  return AddressTextCheck::ok;
}

int ReadAddrBookFile(const fs::path& folder, std::vector<AddressBookEntry>& rows) {
  const auto bytes = read_bytes(folder, kAddrBookFileName);
  if (!bytes) return kAddrBookOpenFailed;
  return addresses::parse_address_book(*bytes, rows);
}

int WriteAddrBookFile(const fs::path& folder, const std::vector<AddressBookEntry>& rows) {
  std::string bytes;
  if (int r = addresses::format_address_book(rows, bytes); r != kAddressFileOk) return r;
  return replace(folder, kAddrBookFileName, bytes, kAddrBookOpenFailed, kAddrBookWriteFailed);
}

int ReadPermitAddrFile(const fs::path& folder, PermittedSenders& senders) {
  const auto bytes = read_bytes(folder, kPermitAddrFileName);
  if (!bytes) return kPermitOpenFailed;
  return addresses::parse_permitted_senders(*bytes, senders);
}

int WritePermitAddrFile(const fs::path& folder, const PermittedSenders& senders) {
  std::string bytes;
  if (int r = addresses::format_permitted_senders(senders, bytes); r != kAddressFileOk) return r;
  return replace(folder, kPermitAddrFileName, bytes, kPermitOpenFailed, kPermitWriteFailed);
}

}  // namespace mailfiles
