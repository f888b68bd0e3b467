#include "compose/message_text.h"

#include <array>
#include <cstdio>
#include <random>

#include "mailfiles/address_list.h"
#include "mailfiles/send_mail_file.h"
#include "platform/text.h"

namespace mailsender {
namespace {

constexpr char kGeta[] = "\x81\xac";  // 〓, for a character without a JIS code
constexpr std::size_t kFoldAt = 76;
constexpr std::size_t kLineMax = 998;
// An encoded word holds at most 75 characters: "=?ISO-2022-JP?B?" (16),
// the base64 text and "?=" (2); 56 base64 characters carry 42 bytes.
constexpr std::size_t kEncodedBytesMax = 42;
constexpr std::string_view kEncodedWordStart = "=?ISO-2022-JP?B?";
constexpr std::string_view kEncodedWordEnd = "?=";

bool is_space(char c) { return c == ' ' || c == '\t'; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim_white(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  return text;
}

bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool all_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Full-width forms of the half-width katakana 0xA1 to 0xDF: the plain
// character, and the voiced and semi-voiced ones where a following sound
// mark makes them (0: none).
struct Kana {
  std::uint16_t plain, voiced, semi_voiced;
};
constexpr std::array<Kana, 63> kHalfWidthKana = {{
    {0x8142, 0, 0}, {0x8175, 0, 0}, {0x8176, 0, 0}, {0x8141, 0, 0},
    {0x8145, 0, 0}, {0x8392, 0, 0}, {0x8340, 0, 0}, {0x8342, 0, 0},
    {0x8344, 0, 0}, {0x8346, 0, 0}, {0x8348, 0, 0}, {0x8383, 0, 0},
    {0x8385, 0, 0}, {0x8387, 0, 0}, {0x8362, 0, 0}, {0x815B, 0, 0},
    {0x8341, 0, 0}, {0x8343, 0, 0}, {0x8345, 0x8394, 0}, {0x8347, 0, 0},
    {0x8349, 0, 0}, {0x834A, 0x834B, 0}, {0x834C, 0x834D, 0}, {0x834E, 0x834F, 0},
    {0x8350, 0x8351, 0}, {0x8352, 0x8353, 0}, {0x8354, 0x8355, 0}, {0x8356, 0x8357, 0},
    {0x8358, 0x8359, 0}, {0x835A, 0x835B, 0}, {0x835C, 0x835D, 0}, {0x835E, 0x835F, 0},
    {0x8360, 0x8361, 0}, {0x8363, 0x8364, 0}, {0x8365, 0x8366, 0}, {0x8367, 0x8368, 0},
    {0x8369, 0, 0}, {0x836A, 0, 0}, {0x836B, 0, 0}, {0x836C, 0, 0},
    {0x836D, 0, 0}, {0x836E, 0x836F, 0x8370}, {0x8371, 0x8372, 0x8373}, {0x8374, 0x8375, 0x8376},
    {0x8377, 0x8378, 0x8379}, {0x837A, 0x837B, 0x837C}, {0x837D, 0, 0}, {0x837E, 0, 0},
    {0x8380, 0, 0}, {0x8381, 0, 0}, {0x8382, 0, 0}, {0x8384, 0, 0},
    {0x8386, 0, 0}, {0x8388, 0, 0}, {0x8389, 0, 0}, {0x838A, 0, 0},
    {0x838B, 0, 0}, {0x838C, 0, 0}, {0x838D, 0, 0}, {0x838F, 0, 0},
    {0x8393, 0, 0}, {0x814A, 0, 0}, {0x814B, 0, 0},
}};
constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

void put_code(std::string& out, std::uint16_t code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// Lead bytes of the code page's own rows, which JIS X 0208 lacks: the
// special symbols (row 13), the selected extension rows (89 to 92), the
// user-defined area and the extension block.
bool outside_jis_x0208(unsigned char lead) { return lead == 0x87 || lead >= 0xED; }

// A two-byte character as ISO-2022-JP proper can carry it: itself, the
// same character of the standard rows where the code page has it twice
// (≒ of row 13, ¬ and ∵ of the extension block), else 〓. A reader decodes
// ISO-2022-JP by JIS X 0208 alone and refuses the code page's own rows.
std::string standard_form(std::string_view character) {
  if (!outside_jis_x0208(static_cast<unsigned char>(character[0]))) return std::string(character);
  // Back from Unicode the code page gives the first of its codes for a
  // character: the standard one where there is one.
  const auto unicode = platform::cp932_to_utf8(character);
  if (unicode) {
    const auto back = platform::utf8_to_cp932(*unicode);
    if (back && back->size() == 2 && !outside_jis_x0208(static_cast<unsigned char>((*back)[0]))) return *back;
  }
  return kGeta;
}

// The text with everything 7-bit ISO-2022-JP cannot carry replaced: half-
// width katakana by full-width ones, the code page's own characters by
// their standard form or 〓, stray bytes and shift codes by 〓.
std::string prepared(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (platform::is_cp932_lead_byte(c)) {
      if (i + 1 < in.size() && is_trail_byte(static_cast<unsigned char>(in[i + 1]))) {
        out += standard_form(in.substr(i, 2));
        ++i;
      } else {
        out += kGeta;
      }
    } else if (c >= 0xA1 && c <= 0xDF) {
      const Kana& kana = kHalfWidthKana[c - 0xA1];
      const unsigned char next = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
      if (next == kVoicedMark && kana.voiced != 0) {
        put_code(out, kana.voiced);
        ++i;
      } else if (next == kSemiVoicedMark && kana.semi_voiced != 0) {
        put_code(out, kana.semi_voiced);
        ++i;
      } else {
        put_code(out, kana.plain);
      }
    } else if (c == 0x1B || c == 0x0E || c == 0x0F || c >= 0x80) {
      out += kGeta;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Replaces each two-byte character the conversion refuses by 〓.
std::string without_unmapped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!platform::is_cp932_lead_byte(static_cast<unsigned char>(text[i])) || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const std::string_view one = text.substr(i, 2);
    out += platform::cp932_to_iso2022jp(one).ok() ? std::string(one) : std::string(kGeta);
    ++i;
  }
  return out;
}

std::size_t char_length(std::string_view text, std::size_t at) {
  return platform::is_cp932_lead_byte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// Encoded words for `run`, each one complete in itself.
std::vector<std::string> encoded_words(std::string_view run) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < run.size()) {
    std::size_t end = start + char_length(run, start);
    std::string converted = ToIso2022Jp(run.substr(start, end - start));
    while (end < run.size()) {
      const std::size_t next = end + char_length(run, end);
      std::string longer = ToIso2022Jp(run.substr(start, next - start));
      if (longer.size() > kEncodedBytesMax) break;
      converted = std::move(longer);
      end = next;
    }
    words.push_back(std::string(kEncodedWordStart) + Base64(converted) + std::string(kEncodedWordEnd));
    start = end;
  }
  return words;
}

struct Token {
  std::string space;  // the white space before it
  std::string text;
};

// The words of a head value, each with the white space before it; runs of
// words with non-ASCII text (and the blanks between them) become encoded
// words.
std::vector<Token> head_tokens(std::string_view value) {
  std::vector<Token> words;
  std::size_t i = 0;
  while (i < value.size()) {
    Token t;
    while (i < value.size() && is_space(value[i])) t.space += value[i++];
    while (i < value.size() && !is_space(value[i])) t.text += value[i++];
    if (t.text.empty()) break;  // trailing blanks
    words.push_back(std::move(t));
  }
  std::vector<Token> tokens;
  for (std::size_t w = 0; w < words.size();) {
    if (all_ascii(words[w].text)) {
      tokens.push_back(words[w++]);
      continue;
    }
    std::string run = words[w].text;
    const std::string space = words[w].space;
    std::size_t last = w + 1;
    while (last < words.size() && !all_ascii(words[last].text)) {
      run += words[last].space + words[last].text;
      ++last;
    }
    bool first = true;
    for (std::string& word : encoded_words(run)) {
      tokens.push_back({first ? space : std::string(" "), std::move(word)});
      first = false;
    }
    w = last;
  }
  return tokens;
}

bool needs_quotes(std::string_view phrase) {
  for (char c : phrase) {
    if (std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// Where the last '<' outside double quotes stands: the address's bracket
// (a name may hold one in quotes).
std::size_t last_open_bracket(std::string_view piece) {
  std::size_t last = std::string_view::npos;
  std::size_t from = 0;
  while (from < piece.size()) {
    const std::size_t at = mailfiles::FindOutsideQuotes(piece.substr(from), '<');
    if (at == std::string_view::npos) break;
    last = from + at;
    from = last + 1;
  }
  return last;
}

// The display name of a head line. A name that came in double quotes is
// taken without them, so it is never quoted twice. Plain ASCII goes in
// quotes where it holds a special character; other text becomes encoded
// words, all of it when it holds one (a "," or ";" of a bare word would
// cut the list).
std::string display_name(std::string_view written) {
  const std::string name = mailfiles::UnquotedName(trim_white(written));
  if (!needs_quotes(name)) return name;
  if (all_ascii(name)) return mailfiles::QuotedName(name);
  std::string words;
  for (const std::string& word : encoded_words(name)) words += (words.empty() ? "" : " ") + word;
  return words;
}

// One address of a head line: "name <address>" or the address alone.
std::string head_address(std::string_view piece) {
  const std::size_t open = last_open_bracket(piece);
  if (open == std::string_view::npos) return std::string(piece);
  const std::size_t close = piece.find('>', open);
  const std::string_view address =
      close == std::string_view::npos ? piece.substr(open + 1) : piece.substr(open + 1, close - open - 1);
  const std::string name = display_name(piece.substr(0, open));
  return (name.empty() ? std::string() : name + " ") + "<" + std::string(address) + ">";
}

std::string address_line(const char* field, std::string_view list) {
  std::string value;
  for (const std::string& piece : SplitAddresses(list, false)) {
    if (!value.empty()) value += ", ";
    value += head_address(piece);
  }
  return EncodeHeaderLine(std::string(field) + ": " + value);
}

// A part of a Message-ID: letters, digits, "." and "-" of `text` (the rest
// dropped), or `fallback` when none are left.
std::string id_part(std::string_view text, const char* fallback) {
  std::string clean;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-') {
      clean += c;
    }
  }
  while (!clean.empty() && clean.front() == '.') clean.erase(0, 1);
  while (!clean.empty() && clean.back() == '.') clean.pop_back();
  return clean.empty() ? std::string(fallback) : clean;
}

thread_local std::mt19937_64 g_random{std::random_device{}()};

std::string random_hex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  while (out.size() < digits) {
    std::uint64_t v = g_random();
    for (int i = 0; i < 16 && out.size() < digits; ++i, v >>= 4) out += kHex[v & 0xF];
  }
  return out;
}

// A parameter of a part head: quoted when plain ASCII, else in the form
// RFC 2231 gives (UTF-8, percent-encoded, in numbered sections).
std::string part_parameter(std::string_view name, std::string_view value_sjis) {
  bool plain = all_ascii(value_sjis);
  for (char c : value_sjis) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) plain = false;
  }
  if (plain && value_sjis.size() < 60) return ";\r\n " + std::string(name) + "=" + mailfiles::QuotedName(value_sjis);
  const std::string utf8 = platform::cp932_to_utf8_lossy(value_sjis);
  std::vector<std::string> sections(1, "UTF-8''");
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    std::string piece;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos) {
      piece = static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      piece = hex;
    }
    if (sections.back().size() + piece.size() > 60) sections.emplace_back();
    sections.back() += piece;
  }
  std::string out;
  if (sections.size() == 1) return ";\r\n " + std::string(name) + "*=" + sections[0];
  for (std::size_t i = 0; i < sections.size(); ++i) {
    out += ";\r\n " + std::string(name) + "*" + std::to_string(i) + "*=" + sections[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitText(char delimiter, std::string_view text, bool trim) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t cut = text.find(delimiter);
    const std::string_view piece = text.substr(0, cut);
    pieces.emplace_back(trim ? trim_white(piece) : piece);
    if (cut == std::string_view::npos || cut + 1 == text.size()) break;
    text.remove_prefix(cut + 1);
  }
  return pieces;
}

std::vector<std::string> SplitAddresses(std::string_view list, bool address_only) {
  std::vector<std::string> addresses;
  for (const std::string_view piece : mailfiles::SplitAddressList(list)) {
    std::string_view address = trim_white(piece);
    if (address_only) {
      const std::size_t open = last_open_bracket(address);
      if (open != std::string_view::npos) {
        const std::size_t close = address.find('>', open);
        address = close == std::string_view::npos ? std::string_view()
                                                  : trim_white(address.substr(open + 1, close - open - 1));
      }
    }
    if (!address.empty()) addresses.emplace_back(address);
  }
  return addresses;
}

std::optional<std::string> ControlByteProblem(std::string_view value) {
  return mailfiles::HeadTextProblem(value);
}

std::string ToIso2022Jp(std::string_view sjis) {
  const std::string text = prepared(sjis);
  if (auto converted = platform::cp932_to_iso2022jp(text)) return std::move(*converted);
  if (auto converted = platform::cp932_to_iso2022jp(without_unmapped(text))) return std::move(*converted);
  return std::string(text.size(), '?');  // not reached: everything left converts
}

std::string EncodeHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::string(line) + "\r\n";
  std::string out(line.substr(0, colon + 1));
  std::size_t column = out.size();
  const std::size_t name_end = column;
  for (const Token& token : head_tokens(line.substr(colon + 1))) {
    const std::string space = column == name_end ? std::string(" ") : token.space;
    if (column > name_end && column + space.size() + token.text.size() > kFoldAt) {
      out += "\r\n ";
      column = 1;
    } else {
      out += space;
      column += space.size();
    }
    out += token.text;
    column += token.text.size();
  }
  if (column == name_end) out += ' ';
  return out + "\r\n";
}

std::string NormaliseLineEnds(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 32 + 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

std::string StuffDots(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (line_start && text[i] == '.') out += '.';
    out += text[i];
    line_start = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

std::string MakeBoundary() { return "=_" + random_hex(32); }

std::string MakeMessageId(std::string_view host) {
  return "<" + random_hex(16) + "." + random_hex(16) + "@" + id_part(host, "localhost") + ">";
}

std::string QueuedMessageId(std::string_view stem, std::string_view digest, std::string_view host) {
  return "<" + id_part(stem, "mail") + "." + id_part(digest.substr(0, 32), "0") + "@" + id_part(host, "localhost") +
         ">";
}

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string MailDate(const platform::LocalTime& t, int utc_offset_minutes) {
  const int offset = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d",
                kDayNames[(t.day_of_week % 7 + 7) % 7], t.day, kMonthNames[((t.month + 11) % 12 + 12) % 12],
                t.year, t.hour, t.minute,
                t.second, utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string CreateSendHead(const MailJob& job, const HeadOptions& options) {
  std::string head;
  const std::string from = job.sender_name.empty()
                               ? job.sender_address
                               : head_address(job.sender_name + " <" + job.sender_address + ">");
  head += EncodeHeaderLine("From: " + from);
  head += address_line("To", job.to);
  if (!SplitAddresses(job.cc, false).empty()) head += address_line("Cc", job.cc);
  if (!job.subject.empty()) head += EncodeHeaderLine("Subject: " + job.subject);
  head += "Date: " + options.date + "\r\n";
  head += "Message-ID: " + options.message_id + "\r\n";
  head += EncodeHeaderLine("X-Mailer: " + options.x_mailer);
  head += "MIME-Version: 1.0\r\n";
  if (!options.boundary.empty()) {
    head += "Content-Type: multipart/mixed;\r\n boundary=\"" + options.boundary + "\"\r\n";
  } else {
    head += "Content-Type: text/plain; charset=ISO-2022-JP\r\n";
    head += std::string("Content-Transfer-Encoding: ") + (options.body_base64 ? "base64" : "7bit") + "\r\n";
  }
  return head + "\r\n";
}

std::string TextPartHead(std::string_view boundary, bool body_base64) {
  return "\r\n--" + std::string(boundary) + "\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n" +
         "Content-Transfer-Encoding: " + (body_base64 ? "base64" : "7bit") + "\r\n\r\n";
}

std::string AttachmentPartHead(std::string_view boundary, std::string_view file_name) {
  return "\r\n\r\n--" + std::string(boundary) + "\r\nContent-Type: application/octet-stream" +
         part_parameter("name", file_name) + "\r\nContent-Transfer-Encoding: base64\r\n" +
         "Content-Disposition: attachment" + part_parameter("filename", file_name) + "\r\n\r\n";
}

bool NeedsBase64Body(std::string_view body) {
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find("\r\n", start);
    if (end == std::string_view::npos) end = body.size();
    // A character grows at most eightfold (a half-width katakana between
    // ASCII letters: its full-width code and two escapes).
    if (end - start > kLineMax / 8 && ToIso2022Jp(body.substr(start, end - start)).size() > kLineMax) {
      return true;
    }
    start = end + 2;
  }
  return false;
}

}  // namespace mailsender
