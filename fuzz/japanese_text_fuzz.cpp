// Conversions of text in the Japanese code page: files, PLC comments and
// mail carry bytes from outside, so every conversion must give text or a
// refusal, and the lenient forms always text.
#include <cstdlib>
#include <mutex>

#include "fuzz_input.h"
#include "platform/text.h"

namespace {

// Every character of the code page comes back from its mail form as the
// same character.
void check_every_character_round_trip() {
  namespace p = platform;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const auto jis = p::cp932_to_iso2022jp(code);
      if (!jis) continue;
      const auto back = p::iso2022jp_to_cp932(*jis);
      if (!back || p::cp932_to_utf8(*back).value_or("?") != p::cp932_to_utf8(code).value_or("!")) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag once;
  std::call_once(once, check_every_character_round_trip);
  fuzz::Input in(data, size);
  const std::size_t cut = in.byte();
  const std::string_view text = in.rest();
  namespace p = platform;

  if (const auto utf8 = p::cp932_to_utf8(text)) {
    // What decodes encodes again; the converters may map a few CP932
    // duplicates to one character, so only the success is checked.
    if (!p::utf8_to_cp932(*utf8)) std::abort();
    (void)p::utf8_to_iso2022jp(*utf8);
  }
  (void)p::utf8_to_cp932(text);
  (void)p::iso2022jp_to_utf8(text);
  // The mail form keeps the vendor rows and half-width katakana that
  // strict ISO-2022-JP readers refuse, so only the conversion itself runs.
  if (const auto jis = p::cp932_to_iso2022jp(text)) {
    (void)p::iso2022jp_to_utf8(*jis);
    // What mail writes is read back as the same text.
    const auto back = p::iso2022jp_to_cp932(*jis);
    if (!back || p::cp932_to_utf8(*back).value_or("?") != p::cp932_to_utf8(text).value_or("!")) std::abort();
  }
  // The mail reader gives CP932 text or a refusal, and its lenient form
  // the same text where the strict one succeeds.
  const std::string lossy = p::iso2022jp_to_cp932_lossy(text);
  if (const auto strict = p::iso2022jp_to_cp932(text)) {
    if (*strict != lossy) std::abort();
  }
  (void)p::utf8_to_iso2022jp(text);
  (void)p::cp932_to_utf8_lossy(text);
  (void)p::utf8_to_cp932_lossy(text);

  const std::string_view head = p::cut_cp932(text, cut);
  if (head.size() > cut || head.data() != text.data()) std::abort();
  // A cut never leaves the first byte of a two-byte character at the end.
  std::size_t i = 0;
  while (i < head.size()) i += p::is_cp932_lead_byte(static_cast<unsigned char>(head[i])) ? 2 : 1;
  if (i != head.size()) std::abort();

  const std::string_view other = text.substr(text.size() / 2);
  (void)p::iequals_cp932(text, other);
  if (p::to_lower_ascii_cp932(text).size() != text.size()) std::abort();
  if (!p::iequals_cp932(text, p::to_lower_ascii_cp932(text))) std::abort();
  return 0;
}
