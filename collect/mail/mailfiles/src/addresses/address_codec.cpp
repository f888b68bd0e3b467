#include "address_codec.h"


namespace mailfiles::addresses {
namespace {

constexpr std::string_view kMagic = "PLC";
constexpr std::string_view kVersion = "0100";
constexpr std::size_t kVersionAt = 4;     // "PLC," then the version
constexpr std::size_t kUseFlagAt = 9;     // "PLC,0100," then the flag
constexpr std::string_view kLineEnd = "\r\n";

// The lines of a text file, each without its line end (LF, or CR LF).
std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

// Whether the writers could write `text` back: a field the reader took
// but the editor could not save, or one cut short into another address,
// helps nobody.
bool writable(std::string_view text) { return CheckAddressText(text) == AddressTextCheck::ok; }

// The header's magic and version: 0, or which of the two is wrong.
enum class Header { ok, not_plc, other_version };
Header check_header(std::string_view first_line) {
  if (first_line.substr(0, kMagic.size()) != kMagic) return Header::not_plc;
  if (first_line.size() < kVersionAt + kVersion.size() ||
      first_line.substr(kVersionAt, kVersion.size()) != kVersion) {
    return Header::other_version;
  }
  return Header::ok;
}

}  // namespace

int parse_address_book(std::string_view bytes, std::vector<AddressBookEntry>& rows) {
  const std::vector<std::string_view> lines = split_lines(bytes);
  switch (check_header(lines.empty() ? std::string_view() : lines.front())) {
    case Header::not_plc: return kAddrBookReadFailed;
    case Header::other_version: return kAddrBookVersionDiffers;
    case Header::ok: break;
  }
  std::vector<AddressBookEntry> read;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Double quotes group and are dropped; the one comma outside them
    // parts the name from the address. The second byte of a two-byte
    // character is never a quote or a comma, so bytes can be walked.
    bool quoted = false;
    int commas = 0;
    std::string name;
    std::string field;
    for (const char c : lines[i]) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        ++commas;
        name = std::move(field);
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    if (commas != 1) continue;  // an empty line, or not a name and an address
    // A field too long for the editor, or holding a CR or NUL, is no entry.
    if (!writable(name) || !writable(field)) continue;
    read.push_back(AddressBookEntry{std::move(name), std::move(field)});
  }
  rows.insert(rows.end(), read.begin(), read.end());
  return kAddressFileOk;
}

int format_address_book(const std::vector<AddressBookEntry>& rows, std::string& bytes) {
  for (const AddressBookEntry& row : rows) {
    if (CheckAddressText(row.name) != AddressTextCheck::ok ||
        CheckAddressText(row.address) != AddressTextCheck::ok) {
      return kAddressTextRefused;
    }
  }
  bytes = std::string(kMagic) + "," + std::string(kVersion) + std::string(kLineEnd);
  for (const AddressBookEntry& row : rows) {
    bytes += "\"" + row.name + "\",\"" + row.address + "\"" + std::string(kLineEnd);
  }
  return kAddressFileOk;
}

int parse_permitted_senders(std::string_view bytes, PermittedSenders& senders) {
  const std::vector<std::string_view> lines = split_lines(bytes);
  const std::string_view first = lines.empty() ? std::string_view() : lines.front();
  switch (check_header(first)) {
    case Header::not_plc: return kPermitReadFailed;
    case Header::other_version: return kPermitVersionDiffers;
    case Header::ok: break;
  }
  PermittedSenders read;
  // Only a "0" turns the filter off; a header that ends after the version
  // keeps it on.
  read.use_filter = !(first.size() > kUseFlagAt && first[kUseFlagAt] == '0');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // An entry cut short at a NUL or at the length limit would permit
    // another sender than the one written: such an entry is refused.
    if (!lines[i].empty() && writable(lines[i])) read.entries.emplace_back(lines[i]);
  }
  senders = std::move(read);
  return kAddressFileOk;
}

int format_permitted_senders(const PermittedSenders& senders, std::string& bytes) {
  for (const std::string& entry : senders.entries) {
    if (CheckAddressText(entry) != AddressTextCheck::ok) return kAddressTextRefused;
  }
  bytes = std::string(kMagic) + "," + std::string(kVersion) + "," +
          (senders.use_filter ? "1" : "0") + std::string(kLineEnd);
  for (const std::string& entry : senders.entries) bytes += entry + std::string(kLineEnd);
  return kAddressFileOk;
}

}  // namespace mailfiles::addresses
