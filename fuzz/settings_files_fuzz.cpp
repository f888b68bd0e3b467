// Settings files of the mail and modem programs that users keep and
// exchange: the address book and the permitted senders, and the modem
// phone book with its line properties. Whatever the bytes, a reader gives
// rows or a result code; what it read, its writer writes again.
#include <cstdlib>

#include "addresses/address_codec.h"
#include "book/book_file.h"
#include "book/properties_text.h"
#include "fuzz_input.h"

namespace {

void address_files(std::string_view bytes) {
  namespace a = mailfiles::addresses;
  std::vector<mailfiles::AddressBookEntry> rows;
  if (a::parse_address_book(bytes, rows) == mailfiles::kAddressFileOk) {
    std::string again;
    (void)a::format_address_book(rows, again);
  }
  mailfiles::PermittedSenders senders;
  if (a::parse_permitted_senders(bytes, senders) == mailfiles::kAddressFileOk) {
    std::string again;
    (void)a::format_permitted_senders(senders, again);
  }
}

void phone_book(std::string_view bytes) {
  const modem::DecodedBook decoded = modem::decode_book(bytes);
  const std::string again = modem::encode_book(decoded.book.header, decoded.book.entries);
  (void)modem::decode_book(again);
  for (const auto& entry : decoded.book.entries) {
    auto copy = entry;
    modem::read_properties_text(modem::properties_text(entry), copy);
    (void)modem::entry_of(modem::row_of(entry));
  }
  auto entry = decoded.book.entries.empty() ? decltype(decoded.book.entries)::value_type{}
                                            : decoded.book.entries.front();
  modem::read_properties_text(bytes.substr(0, 64), entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  if (in.flag()) {
    phone_book(in.rest());
  } else {
    address_files(in.rest());
  }
  return 0;
}
