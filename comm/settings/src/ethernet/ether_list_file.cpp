/*
 * Reads and writes the Ethernet entry list file in the communication settings folder. Every write
 * goes through atomic_file::update, which hands over the current content and stores the returned
 * bytes. A full save replaces the content; an append extends it. Failures are turned into the
 * list's two error codes.
 */
#include "ethernet/ether_list_file.h"

#include <array>
#include <system_error>

#include "platform/atomic_file.h"
#include "plclink/own_address.h"
#include "plclink/settings_folders.h"

namespace commsetup {
namespace {

constexpr std::size_t kPathBytes = 260;

// A failed write that reports no space on the device gives kErrListDiskFull. Every other failure
// gives kErrListFileAccess.
int write_code(const platform::Status& status) {
  if (status) return 0;
  return status.error().code == static_cast<int>(std::errc::no_space_on_device) ? kErrListDiskFull
                                                                                 : kErrListFileAccess;
}

}  // namespace

std::filesystem::path ether_list_path() {
  // The buffer starts zeroed, so if the folder call writes nothing, the path is empty and callers
  // treat the list as unavailable.
  std::array<char, kPathBytes> path{};
  QorGetQorcommIniFolder_02(path.data(), kEtherListName);
  return std::filesystem::path(path.data());
}

std::uint32_t own_address() { return parse_address(plclink::own_address_text()); }

CEtherDataObj new_ether_entry() {
  CEtherDataObj entry;
  entry.own_address = own_address();
  entry.stamp();
  return entry;
}

EtherListRead read_ether_list() {
  EtherListRead read;
  const std::filesystem::path file = ether_list_path();
  // An empty path gives an empty list with code 0.
  if (file.empty()) return read;
  auto bytes = platform::atomic_file::read(file);
  if (!bytes) {
    read.code = kErrListFileAccess;
    return read;
  }
  // A file that does not exist yet is an empty list, not an error.
  if (!bytes->has_value()) return read;
  read.entries = parse_ether_list(**bytes);
  const std::uint32_t own = own_address();
  // The own address in the file is replaced by this computer's current address on every entry.
  for (CEtherDataObj& entry : read.entries) entry.own_address = own;
  return read;
}

int write_ether_list(const std::vector<CEtherDataObj>& entries) {
  const std::filesystem::path file = ether_list_path();
  if (file.empty()) return kErrListFileAccess;
  const std::string bytes = format_ether_list(entries);
  return write_code(platform::atomic_file::update(
      file, [&](const std::optional<std::string>&) -> platform::Result<std::optional<std::string>> {
        return std::optional<std::string>(bytes);
      }));
}

int append_ether_entry(const CEtherDataObj& entry) {
  const std::filesystem::path file = ether_list_path();
  if (file.empty()) return kErrListFileAccess;
  return write_code(platform::atomic_file::update(
      file, [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
        // A file that does not exist yet starts as empty text.
        std::string bytes = old.value_or(std::string());
        // A last line without its line end would join the new one.
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
        return std::optional<std::string>(bytes + entry.line());
      }));
}

}  // namespace commsetup
