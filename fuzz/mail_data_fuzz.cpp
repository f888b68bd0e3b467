// W_MAILDATA.PLC as the mail definitions' readers take it: whatever its
// bytes, the reader gives a result and at most the file's 100 definitions,
// never a read beyond the file nor memory beyond what the file can hold.
#include <cstdlib>
#include <string_view>

#include "mail/mail_data_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded =
      csvexport::mail::decode_mail_data(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decoded.definitions.size() > static_cast<std::size_t>(kMailDefinitionCount)) std::abort();
  if (decoded.result > 0 || decoded.result < kReadMailDataVersionWord) std::abort();
  return 0;
}
