// Send-mail files (.msd) that the mail manager takes from its queue folder:
// whatever the bytes, the decoder gives a mail or an error, and a mail it
// gives is encoded and decoded again into the same mail.
#include <cstdlib>

#include "mailfiles/send_mail_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto mail = mailfiles::decode_send_mail_file(bytes);
  if (!mail) return 0;
  const auto again = mailfiles::encode_send_mail_file(*mail);
  if (!again) std::abort();
  const auto decoded = mailfiles::decode_send_mail_file(*again);
  if (!decoded || !(*decoded == *mail)) std::abort();
  return 0;
}
