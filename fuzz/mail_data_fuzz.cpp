// The mail definitions file W_MAILDATA.PLC that the mail settings editor,
// the main program and the CSV export read: whatever the bytes, the decoder
// gives its result and at most the file's 100 definitions without reading
// outside them nor taking memory beyond what the file can hold, and a file
// it reads whole is written and read again into the same definitions.
#include <cstdlib>
#include <string_view>

#include "mail/mail_data_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = csvexport::mail::decode_mail_data(bytes);
  if (decoded.definitions.size() > static_cast<std::size_t>(kMailDefinitionCount)) std::abort();
  if (decoded.result > 0 || decoded.result < kReadMailDataVersionWord) std::abort();
  if (decoded.result != kReadMailDataOk || decoded.definitions.size() < kMailDefinitionCount) return 0;
  CMailDataArray array;
  for (const CMailData& d : decoded.definitions) array.Add(d);
  const auto encoded = csvexport::mail::encode_mail_data(decoded.execute_mail, array);
  if (encoded.result != kWriteMailDataOk) return 0;
  const auto again = csvexport::mail::decode_mail_data(encoded.bytes);
  if (again.result != kReadMailDataOk || again.execute_mail != decoded.execute_mail) std::abort();
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    if (!again.definitions[static_cast<std::size_t>(i)].IsSameData(decoded.definitions[static_cast<std::size_t>(i)])) {
      std::abort();
    }
  }
  return 0;
}
