// The address book W_ADDRBOOK.PLC and the permitted-sender list
// W_PERMITADDR.PLC in the work folder: text files with CR LF line ends in
// the Japanese code page, each rewritten whole by the mail settings editor.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/export.h"

namespace mailfiles {

inline constexpr const char* kAddrBookFileName = "W_ADDRBOOK.PLC";
inline constexpr const char* kPermitAddrFileName = "W_PERMITADDR.PLC";
// A name, an address or a permitted entry holds at most this many bytes.
inline constexpr std::size_t kAddressTextMax = 255;

// Results of the readers and writers: 0, or the number of the editor's
// message that tells the failure.
inline constexpr int kAddressFileOk = 0;
inline constexpr int kAddrBookReadFailed = 503;       // does not begin with "PLC"
inline constexpr int kAddrBookVersionDiffers = 504;   // version is not "0100"
inline constexpr int kAddrBookOpenFailed = 506;       // cannot be opened or created
inline constexpr int kAddrBookWriteFailed = 507;
inline constexpr int kPermitOpenFailed = 524;
inline constexpr int kPermitWriteFailed = 525;
inline constexpr int kPermitVersionDiffers = 526;
inline constexpr int kPermitReadFailed = 527;
// A writer refused a text the file cannot hold (CheckAddressText); nothing
// was written.
inline constexpr int kAddressTextRefused = -1;

// Whether a text can stand in an address file: what the entry dialog and
// the writers check alike.
enum class AddressTextCheck {
  ok,
  too_long,      // more than kAddressTextMax bytes
  double_quote,  // the address book quotes its fields with it
  line_break,    // CR, LF or NUL would end or split the line
};
MAILFILES_CXX_API AddressTextCheck CheckAddressText(std::string_view text);

struct AddressBookEntry {
  std::string name;  // may be empty
  std::string address;
  bool operator==(const AddressBookEntry&) const = default;
};

struct PermittedSenders {
  // Off, the mail manager accepts no command mail at all: the list is the
  // only check of a sender it has.
  bool use_filter = false;
  std::vector<std::string> entries;
  bool operator==(const PermittedSenders&) const = default;
};

// The rows of the address book in `folder`, appended to `rows` (nothing
// is appended on a failure). A line that is not one quoted name, a comma
// and one quoted address is skipped.
MAILFILES_CXX_API int ReadAddrBookFile(const std::filesystem::path& folder,
                                       std::vector<AddressBookEntry>& rows);
// Replaces the address book with `rows`, after checking every text.
MAILFILES_CXX_API int WriteAddrBookFile(const std::filesystem::path& folder,
                                        const std::vector<AddressBookEntry>& rows);

MAILFILES_CXX_API int ReadPermitAddrFile(const std::filesystem::path& folder,
                                         PermittedSenders& senders);
MAILFILES_CXX_API int WritePermitAddrFile(const std::filesystem::path& folder,
                                          const PermittedSenders& senders);

}  // namespace mailfiles
