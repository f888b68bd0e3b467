// The two address files as bytes: pure readers and writers, so that
// tables of cases reach them without a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/address_files.h"

namespace mailfiles::addresses {

// Results as the file functions give them (kAddressFileOk, 503, 504, ...).
int parse_address_book(std::string_view bytes, std::vector<AddressBookEntry>& rows);
int format_address_book(const std::vector<AddressBookEntry>& rows, std::string& bytes);

int parse_permitted_senders(std::string_view bytes, PermittedSenders& senders);
int format_permitted_senders(const PermittedSenders& senders, std::string& bytes);

}  // namespace mailfiles::addresses
