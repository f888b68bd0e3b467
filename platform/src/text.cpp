// The code-page half of text.h (the ASCII helpers are in ascii.cpp, the
// mail form of CP932 text in cp932_to_jis.cpp and its reading in
// jis_to_cp932.cpp).
#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>

#include "platform/text.h"

namespace platform {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementCp932 = "?";

// Length of the UTF-8 sequence that starts at `text[0]`, or 1 when it is
// not a well-formed start; used to step over one character that cannot be
// converted.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

enum class OnBadInput { fail, replace };

struct Conversion {
  const char* from;
  const char* to;
  const char* from_label;  // for messages
  std::string_view replacement;
  bool from_utf8;
};

constexpr Conversion kCp932ToUtf8{"CP932", "UTF-8", "CP932", kReplacementUtf8, false};
constexpr Conversion kUtf8ToCp932{"UTF-8", "CP932", "UTF-8", kReplacementCp932, true};

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// One descriptor per conversion and thread, kept open: opening one loads
// the code page's module, and closing the last one unloads it again, which
// costs far more than a short conversion.
Iconv& descriptor(const Conversion& c) {
  thread_local std::map<const Conversion*, std::unique_ptr<Iconv>> open;
  auto& slot = open[&c];
  if (!slot || !slot->ok()) slot = std::make_unique<Iconv>(c.to, c.from);
  return *slot;
}

Result<std::string> convert(const Conversion& c, std::string_view text, OnBadInput on_bad) {
  Iconv& cd = descriptor(c);
  if (!cd.ok()) {
    return system_error(std::string("cannot convert from ") + c.from + " to " + c.to, errno);
  }
  // Back to the initial shift state, whatever an earlier conversion left.
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[4096];
  const char* const begin = text.data();
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();

  auto drain = [&](char* out_ptr) {
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
  };

  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t r = iconv(cd.get(), &in, &in_left, &out_ptr, &out_left);
    const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    drain(out_ptr);
    if (error == 0 || error == E2BIG) continue;
    if (error != EILSEQ && error != EINVAL) {
      return system_error(std::string("cannot convert ") + c.from_label + " text", error);
    }
    const std::size_t offset = static_cast<std::size_t>(in - begin);
    const std::size_t length =
        c.from_utf8 ? utf8_sequence_length(std::string_view(in, in_left)) : 1;
    const bool unrepresentable =
        c.from_utf8 && error == EILSEQ && (length > 1 || static_cast<unsigned char>(*in) < 0x80);
    if (on_bad == OnBadInput::fail && unrepresentable) {
      return make_error(std::string("the character at byte ") + std::to_string(offset) +
                            " has no " + c.to + " form",
                        error);
    }
    if (on_bad == OnBadInput::fail) {
      return make_error(std::string(error == EINVAL ? "incomplete " : "invalid ") + c.from_label +
                            " text at byte " + std::to_string(offset),
                        error);
    }
    // Step over the one character that did not convert and go on.
    out += c.replacement;
    in += length;
    in_left -= length;
  }
  // Encodings with shift states (ISO-2022-JP) end in their initial state.
  char* out_ptr = buffer;
  std::size_t out_left = sizeof buffer;
  if (iconv(cd.get(), nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return system_error(std::string("cannot finish ") + c.to + " text", errno);
  }
  drain(out_ptr);
  return out;
}

}  // namespace

Result<std::string> cp932_to_utf8(std::string_view text) {
  return convert(kCp932ToUtf8, text, OnBadInput::fail);
}

Result<std::string> utf8_to_cp932(std::string_view text) {
  return convert(kUtf8ToCp932, text, OnBadInput::fail);
}

std::string cp932_to_utf8_lossy(std::string_view text) {
  auto r = convert(kCp932ToUtf8, text, OnBadInput::replace);
  return r ? std::move(r).value() : std::string();
}

std::string utf8_to_cp932_lossy(std::string_view text) {
  auto r = convert(kUtf8ToCp932, text, OnBadInput::replace);
  return r ? std::move(r).value() : std::string();
}

}  // namespace platform
