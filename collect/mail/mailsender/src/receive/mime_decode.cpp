/*
 * Turns a raw received mail into a DecodedMail: head lines, the From values, body text in the
 * CP932 code page, attachments as decoded bytes, or a refusal reason. DecodeMime checks the size,
 * line and head caps and splits the mail into lines, then gives the top entity to Walker. Walker
 * recurses through multipart bodies by way of multipart, part and entity; it counts parts and
 * attachments in its own state and stops once a refusal is set. Text is decoded by its transfer
 * encoding and then converted by ToShiftJis. An attachment gets a cleaned, unique name and a
 * notice in the body. MrvText writes the result out as head, blank line and body.
 */
#include "receive/mime_decode.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace mailsender {
namespace {

// The mark that stands in place of any character that does not convert.
constexpr std::string_view kGeta = "\x81\xac";

// The second byte of a two-byte character of the code page.
bool is_cp932_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The standard alphabet; every other character, "=" included, gives -1, which callers either skip
// or read as zero.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string lower(std::string_view text) { return platform::to_lower_ascii(text); }

// Base64 data of any layout: characters outside the alphabet are skipped,
// the first "=" ends it.
std::string decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = base64_value(c);
    if (v < 0) continue;
    // Bits gather six at a time, and the top eight are emitted once eight or more wait; the mask
    // keeps 24 bits so the shift cannot overflow. Example "TWE": 19, 22 and 4 make 18 bits, which
    // give 0x4D, then 0x61, with 2 bits left over and dropped.
    bits = (bits << 6 | static_cast<unsigned>(v)) & 0xFFFFFF;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Quoted-printable lines: "=XX" is a byte, "=" at the end joins the next
// line, every other line end is CR LF.
std::string decode_quoted_printable(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string_view line = lines[l];
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    bool soft = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=') {
        out += line[i];
        continue;
      }
      if (i + 1 == line.size()) {
        soft = true;
        break;
      }
      // Two characters must follow the "=" for it to be read as a byte; "=4" at the end of a line,
      // or "=" before non-hex characters, is copied as a literal "=".
      const int high = i + 2 < line.size() ? hex_value(line[i + 1]) : -1;
      const int low = i + 2 < line.size() ? hex_value(line[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += '=';
      }
    }
    // No CR LF follows the last line or a soft break; for example, the lines "a=" and "b" give
    // "ab".
    if (!soft && l + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

// Q encoding of encoded words: "_" is a blank.
std::string decode_q(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// If the whole text converts, it is returned unchanged as CP932 bytes; the conversion only tests
// validity. Otherwise each character is tested on its own and one that fails becomes kGeta. A lead
// byte at the very end is taken alone.
std::string cp932_with_marks(std::string_view text) {
  if (platform::cp932_to_utf8(text)) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = platform::is_cp932_lead_byte(c) && i + 1 < text.size() ? 2 : 1;
    const std::string_view one = text.substr(i, length);
    if (platform::cp932_to_utf8(one)) {
      out += one;
    } else {
      out += kGeta;
    }
    i += length - 1;
  }
  return out;
}

// A continuation byte or an invalid lead byte counts as 1, so one bad byte costs one mark.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// If the whole text converts, that result is used. Otherwise ASCII is copied, each multi-byte
// sequence is converted alone, and each failure becomes kGeta. The std::min keeps a sequence cut
// short at the end inside the text.
std::string utf8_with_marks(std::string_view text) {
  if (auto whole = platform::utf8_to_cp932(text)) return std::move(*whole);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = std::min(utf8_length(c), text.size() - i);
    auto one = platform::utf8_to_cp932(text.substr(i, length));
    out += one ? std::string_view(*one) : kGeta;
    i += length;
  }
  return out;
}

// The lines of `text`, cut at LF with a CR before it dropped.
std::vector<std::string> split_text(std::string_view text) {
  // A trailing LF adds no empty line, and empty text gives no lines; for example, "a\r\nb\n" gives
  // {"a", "b"}.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

// --- head fields --------------------------------------------------------------

struct Field {
  std::string name;   // lower case
  std::string value;  // unfolded
};

// A continuation line is appended with its leading blank kept, and one that comes before any field
// is dropped. A line without a colon becomes a field with an empty name; no lookup matches it, but
// it stops later continuations from joining the field before it.
std::vector<Field> fields_of(const std::vector<std::string_view>& head) {
  std::vector<Field> fields;
  for (std::string_view line : head) {
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      if (!fields.empty()) fields.back().value += std::string(line);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      fields.push_back({"", std::string(line)});
      continue;
    }
    fields.push_back({lower(platform::trim(line.substr(0, colon))), std::string(platform::trim(line.substr(colon + 1)))});
  }
  return fields;
}

// Only the first field of a name is seen; later duplicates are ignored.
const Field* field(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A structured value "token; name=value; ...": its first token in lower
// case and its parameters (names in lower case, quotes removed).
struct Structured {
  std::string token;
  std::vector<std::pair<std::string, std::string>> parameters;
};

// Splits at ";" outside quotes. Inside quotes a backslash is dropped and the character after it is
// taken as it is. The quotes stay in the pieces and are stripped later only when they enclose a
// whole value. Example: `text/plain; charset="ISO-2022-JP"` gives the token "text/plain" and
// charset "ISO-2022-JP", whose case is kept.
Structured structured(std::string_view value) {
  Structured out;
  std::vector<std::string> pieces(1);
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted && c == '\\' && i + 1 < value.size()) {
      pieces.back() += value[++i];
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      pieces.back() += c;
      continue;
    }
    if (c == ';' && !quoted) {
      pieces.emplace_back();
      continue;
    }
    pieces.back() += c;
  }
  out.token = lower(platform::trim(pieces[0]));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = platform::trim(pieces[i]);
    const std::size_t equals = piece.find('=');
    // A piece without "=" is dropped.
    if (equals == std::string_view::npos) continue;
    std::string_view v = platform::trim(piece.substr(equals + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    out.parameters.emplace_back(lower(platform::trim(piece.substr(0, equals))), std::string(v));
  }
  return out;
}

std::optional<std::string> parameter(const Structured& s, std::string_view name) {
  for (const auto& [n, v] : s.parameters) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// A "%" without two hex digits after it is copied unchanged; unlike decode_q, "_" has no special
// meaning here.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Encoded words of any character set this reader knows, for file names.
std::string decode_words_any_set(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  bool after_word = false;
  while (at < text.size()) {
    const std::size_t start = text.find("=?", at);
    if (start == std::string_view::npos) break;
    const std::size_t q1 = text.find('?', start + 2);
    const std::size_t q2 = q1 == std::string_view::npos ? q1 : text.find('?', q1 + 1);
    const std::size_t end = q2 == std::string_view::npos ? q2 : text.find("?=", q2 + 1);
    // An "=?" that does not open the full form "=?charset?X?data?=", with a one-character
    // encoding, is copied as it is, and the search goes on after it.
    if (end == std::string_view::npos || q2 != q1 + 2) {
      out += text.substr(at, start + 2 - at);
      at = start + 2;
      after_word = false;
      continue;
    }
    const std::string_view between = text.substr(at, start - at);
    // Text between words goes through the empty-charset path of ToShiftJis. Blanks between two
    // adjacent words are dropped.
    if (!(after_word && platform::trim(between).empty())) out += ToShiftJis(between, "");
    std::string charset = lower(text.substr(start + 2, q1 - start - 2));
    // A language suffix is cut from the charset; for example, "utf-8*ja" becomes "utf-8".
    if (const std::size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);
    const char encoding = text[q1 + 1];
    const std::string_view data = text.substr(q2 + 1, end - q2 - 1);
    // Any encoding letter other than B is decoded as Q.
    const std::string bytes = encoding == 'B' || encoding == 'b' ? decode_base64(data) : decode_q(data);
    out += ToShiftJis(bytes, charset);
    at = end + 2;
    after_word = true;
  }
  if (at < text.size()) out += ToShiftJis(text.substr(at), "");
  return out;
}

// A file name parameter ("filename" or "name"): the RFC 2231 forms (one
// extended value or numbered sections) or a plain value that may hold
// encoded words.
std::optional<std::string> file_name_parameter(const Structured& s, std::string_view name) {
  const std::string extended = std::string(name) + "*";
  if (auto value = parameter(s, extended)) {
    // The extended value has the form charset'language'data; for example,
    // filename*=utf-8''a%20b.txt gives the charset "utf-8" and the bytes "a b.txt". Without two
    // quotes, the whole value is percent-decoded and converted with an empty charset.
    const std::size_t first = value->find('\'');
    const std::size_t second = first == std::string::npos ? first : value->find('\'', first + 1);
    if (second == std::string::npos) return ToShiftJis(percent_decoded(*value), "");
    return ToShiftJis(percent_decoded(value->substr(second + 1)), lower(value->substr(0, first)));
  }
  std::string charset;
  std::string bytes;
  bool any = false;
  // Sections name*0, name*1 and so on are read in order until the first missing number, at most
  // 1000 of them. Each section may be extended (percent-encoded) or plain, and only section 0 can
  // carry the charset.
  for (int section = 0; section < 1000; ++section) {
    const std::string plain = std::string(name) + "*" + std::to_string(section);
    if (auto value = parameter(s, plain + "*")) {
      std::string_view v = *value;
      if (section == 0) {
        const std::size_t first = v.find('\'');
        const std::size_t second = first == std::string_view::npos ? first : v.find('\'', first + 1);
        if (second != std::string_view::npos) {
          charset = lower(v.substr(0, first));
          v = v.substr(second + 1);
        }
      }
      bytes += percent_decoded(v);
      any = true;
    } else if (auto raw = parameter(s, plain)) {
      bytes += *raw;
      any = true;
    } else {
      break;
    }
  }
  if (any) return ToShiftJis(bytes, charset);
  // The plain parameter comes last, and only when no RFC 2231 form is present.
  if (auto value = parameter(s, name)) return decode_words_any_set(*value);
  return std::nullopt;
}

// --- the walk -------------------------------------------------------------------

using Lines = std::vector<std::string_view>;

// mail gathers the result across every level. names_ keeps all attachment names so far for the
// notices. parts_ counts MIME parts in every nested multipart together, so kPartCap limits the
// whole mail.
class Walker {
 public:
  explicit Walker(std::string_view notice_format) : notice_format_(notice_format) {}

  DecodedMail mail;

  void entity(const std::vector<Field>& fields, const Lines& body) {
    // Once a refusal is set, no entity adds anything more.
    if (!mail.refusal.empty()) return;
    const Field* type_field = field(fields, "content-type");
    // With no Content-Type the entity is text/plain; with no transfer encoding, content joins the
    // lines unchanged.
    const Structured type = structured(type_field != nullptr ? std::string_view(type_field->value) : "text/plain");
    const Field* encoding_field = field(fields, "content-transfer-encoding");
    const std::string encoding = encoding_field != nullptr ? lower(platform::trim(encoding_field->value)) : "7bit";
    const Field* disposition_field = field(fields, "content-disposition");
    const Structured disposition = structured(disposition_field != nullptr ? disposition_field->value : "");

    if (type.token.starts_with("multipart/")) {
      // A multipart without a nonempty boundary falls through; since it is not text, it is kept as
      // an attachment.
      if (auto boundary = parameter(type, "boundary"); boundary && !boundary->empty()) {
        multipart(*boundary, body);
        return;
      }
    }
    std::optional<std::string> name = file_name_parameter(disposition, "filename");
    if (!name) name = file_name_parameter(type, "name");
    const bool text = type.token.empty() || type.token.starts_with("text/");
    // For example, an inline image/png without a name still becomes an attachment, with a
    // generated name.
    if (disposition.token == "attachment" || name || !text) {
      attachment(name.value_or(""), encoding, body);
      return;
    }
    // text/html that is neither named nor marked as an attachment is dropped.
    if (type.token == "text/html") return;
    const std::string bytes = content(encoding, body);
    // With no charset, the text takes the empty-charset path of ToShiftJis.
    const std::string charset = lower(parameter(type, "charset").value_or(""));
    for (std::string& line : split_text(ToShiftJis(bytes, charset))) mail.body.push_back(std::move(line));
  }

 private:
  // base64 lines are joined without separators before decoding. Any encoding other than base64 or
  // quoted-printable (7bit, 8bit, binary or unknown) is joined with CR LF and left unchanged.
  static std::string content(const std::string& encoding, const Lines& body) {
    if (encoding == "base64") {
      std::string joined;
      for (std::string_view line : body) joined += line;
      return decode_base64(joined);
    }
    if (encoding == "quoted-printable") return decode_quoted_printable(body);
    std::string joined;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i > 0) joined += "\r\n";
      joined += body[i];
    }
    return joined;
  }

  void attachment(const std::string& name, const std::string& encoding, const Lines& body) {
    // The cap is checked before adding, so the attachment that would exceed it refuses the whole
    // mail instead.
    if (static_cast<int>(mail.attachments.size()) >= kAttachmentCap) {
      mail.refusal = "more than " + std::to_string(kAttachmentCap) + " attachments";
      return;
    }
    // The index is the 1-based position, used for the fallback name.
    const std::string base = SafeAttachmentName(name, static_cast<int>(mail.attachments.size()) + 1);
    std::string file = base;
    // Two files of one name in one mail: the later one takes a number.
    auto taken = [&] {
      return std::any_of(mail.attachments.begin(), mail.attachments.end(),
                         [&](const ReceivedAttachment& a) { return a.name == file; });
    };
    // For example, a second "a.txt" becomes "a(2).txt", and the number keeps rising while that
    // name is taken too.
    for (int n = 2; taken(); ++n) file = NumberedName(base, n);
    // Each notice lists every name so far, not just this one.
    names_ += file + "\r\n";
    mail.attachments.push_back({file, content(encoding, body)});
    // An empty line and then the notice stand in the body where the attachment was.
    mail.body.emplace_back();
    std::string notice;
    // Only the first "%1" is replaced; a format without one is used as it is.
    const std::size_t mark = notice_format_.find("%1");
    if (mark == std::string_view::npos) {
      notice = std::string(notice_format_);
    } else {
      notice = std::string(notice_format_.substr(0, mark)) + names_ + std::string(notice_format_.substr(mark + 2));
    }
    for (std::string& line : split_text(notice)) mail.body.push_back(std::move(line));
  }

  // A delimiter line is "--boundary", optionally followed by "--" for the closing one, and then
  // only blanks. Each round of the loop skips a delimiter, reads the part's head up to an empty
  // line or a delimiter, skips that empty line, and reads the content up to the next delimiter.
  // is_delimiter sets `closing` when the line it stops on is the closing one. Without a closing
  // line, the last part runs to the end of the lines.
  void multipart(const std::string& boundary, const Lines& body) {
    const std::string delimiter = "--" + boundary;
    auto is_delimiter = [&](std::string_view line, bool& closing) {
      if (!line.starts_with(delimiter)) return false;
      std::string_view rest = line.substr(delimiter.size());
      closing = rest.starts_with("--");
      if (closing) rest.remove_prefix(2);
      return platform::trim(rest).empty();
    };
    std::size_t i = 0;
    bool closing = false;
    // The preamble is text of the mail.
    for (; i < body.size() && !is_delimiter(body[i], closing); ++i) mail.body.push_back(DecodeHeaderWords(body[i]));
    while (i < body.size() && !closing && mail.refusal.empty()) {
      ++i;  // the delimiter line
      if (++parts_ > kPartCap) {
        mail.refusal = "more than " + std::to_string(kPartCap) + " MIME parts";
        return;
      }
      Lines head;
      for (; i < body.size() && !body[i].empty() && !is_delimiter(body[i], closing); ++i) head.push_back(body[i]);
      if (i < body.size() && body[i].empty()) ++i;
      Lines content;
      for (; i < body.size() && !is_delimiter(body[i], closing); ++i) content.push_back(body[i]);
      part(head, content);
    }
    // What follows the closing delimiter is text of the mail too.
    if (closing) {
      // Blank lines after the closing delimiter are dropped.
      for (++i; i < body.size(); ++i) {
        if (!platform::trim(body[i]).empty()) mail.body.push_back(DecodeHeaderWords(body[i]));
      }
    }
  }

  // A text/html part is dropped with its head. In other parts, the head lines are copied into the
  // body ahead of the content, except Content-Transfer-Encoding and Content-Disposition together
  // with their continuation lines.
  void part(const Lines& head, const Lines& content) {
    const std::vector<Field> fields = fields_of(head);
    const Field* type_field = field(fields, "content-type");
    const Structured type = structured(type_field != nullptr ? std::string_view(type_field->value) : "");
    if (type.token == "text/html") return;
    // The part's head stays in the text, but for how it is encoded.
    bool skipping = false;
    for (std::string_view line : head) {
      const bool continuation = !line.empty() && (line.front() == ' ' || line.front() == '\t');
      if (!continuation) {
        // A line without a colon gives the whole line as its name, so it is kept.
        const std::string name = lower(platform::trim(line.substr(0, line.find(':'))));
        skipping = name == "content-transfer-encoding" || name == "content-disposition";
      }
      if (!skipping) mail.body.push_back(DecodeHeaderWords(line));
    }
    entity(fields, content);
  }

  std::string_view notice_format_;
  std::string names_;
  int parts_ = 0;
};

}  // namespace

// Four characters make three bytes; a missing or non-alphabet character, "=" included, counts as
// zero. For example, "TWE=" gives 0x4D 0x61 0x00.
void DecodeBase64Quad(std::string_view four, unsigned char out[3]) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int v = i < four.size() ? base64_value(four[i]) : -1;
    bits = bits << 6 | static_cast<unsigned>(v < 0 ? 0 : v);
  }
  out[0] = static_cast<unsigned char>(bits >> 16);
  out[1] = static_cast<unsigned char>(bits >> 8);
  out[2] = static_cast<unsigned char>(bits);
}

// Only whole groups of four are read, and a trailing partial group is dropped. An "=" in the
// fourth place keeps 2 bytes, and "=" in both the third and fourth places keeps 1.
std::string DecodeBase64Text(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
    unsigned char three[3];
    DecodeBase64Quad(text.substr(i, 4), three);
    int count = 3;
    if (text[i + 3] == '=') count = text[i + 2] == '=' ? 1 : 2;
    bytes.append(reinterpret_cast<const char*>(three), static_cast<std::size_t>(count));
  }
  // The bytes are cut at the first NUL, if there is one, before the ISO-2022-JP conversion.
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return JisToShiftJis(bytes);
}

std::string JisToShiftJis(std::string_view text) { return platform::iso2022jp_to_cp932_lossy(text); }

// Only "=?iso-2022-jp?B?...?=" words are decoded, with the charset matched in any case. Other
// encoded words stay as text, and the search goes on after their "=?".
std::string DecodeHeaderWords(std::string_view line) {
  std::string out;
  std::size_t at = 0;
  bool after_word = false;
  std::size_t search = 0;
  while (search < line.size()) {
    const std::size_t start = line.find("=?", search);
    if (start == std::string_view::npos) break;
    const std::size_t q1 = line.find('?', start + 2);
    const bool ours = q1 != std::string_view::npos && platform::iequals(line.substr(start + 2, q1 - start - 2), "iso-2022-jp") &&
                      q1 + 2 < line.size() && (line[q1 + 1] == 'B' || line[q1 + 1] == 'b') && line[q1 + 2] == '?';
    const std::size_t end = ours ? line.find("?=", q1 + 3) : std::string_view::npos;
    if (end == std::string_view::npos) {
      search = start + 2;
      continue;
    }
    // Blanks between two encoded words are no part of the text.
    const std::string_view between = line.substr(at, start - at);
    if (!(after_word && platform::trim(between).empty())) out += JisToShiftJis(between);
    out += DecodeBase64Text(line.substr(q1 + 3, end - q1 - 3));
    // at marks where the undecoded text begins, and search marks where the next "=?" is looked
    // for; after a decoded word both move past its "?=".
    at = search = end + 2;
    after_word = true;
  }
  out += JisToShiftJis(line.substr(at));
  return out;
}

// Returns word n, counting from 0, with words split at single blanks; if the line has fewer blanks
// it returns empty text, and "a  b" has an empty word 1.
std::string GetWord(std::string_view line, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) return {};
    at = blank + 1;
  }
  const std::size_t end = line.find(' ', at);
  return std::string(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// Every charset that is neither a UTF-8 nor a Shift_JIS name, empty, us-ascii and iso-2022-jp
// included, goes through the ISO-2022-JP conversion.
std::string ToShiftJis(std::string_view text, std::string_view charset) {
  const std::string set = lower(charset);
  if (set == "utf-8" || set == "utf8") return utf8_with_marks(text);
  if (set == "shift_jis" || set == "shift-jis" || set == "sjis" || set == "x-sjis" || set == "cp932" ||
      set == "windows-31j" || set == "ms932") {
    return cp932_with_marks(text);
  }
  return platform::iso2022jp_to_cp932_lossy(text);
}

std::string SafeAttachmentName(std::string_view name, int index) {
  // The name's bytes as whole characters: a lead byte counts only with a
  // valid second byte after it, else it is dropped and the byte after it
  // stands on its own, so no control byte or separator hides behind one.
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (platform::is_cp932_lead_byte(c)) {
      if (i + 1 < name.size() && is_cp932_trail_byte(static_cast<unsigned char>(name[i + 1]))) {
        characters.push_back(name.substr(i, 2));
        ++i;
      }
      continue;
    }
    characters.push_back(name.substr(i, 1));
  }
  // The last component, whichever separator the sender's system uses; a
  // backslash may be the second byte of a two-byte character.
  std::size_t start = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (characters[i] == "/" || characters[i] == "\\") start = i + 1;
  }
  std::string kept;
  for (std::size_t i = start; i < characters.size(); ++i) {
    const std::string_view character = characters[i];
    const auto c = static_cast<unsigned char>(character[0]);
    // Single-byte control characters are dropped; a two-byte character is kept whole.
    if (character.size() == 1 && (c < 0x20 || c == 0x7F)) continue;
    kept += character;
  }
  std::string_view trimmed = platform::trim(kept);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  std::string result(trimmed);
  // For a long name, an extension of up to 16 bytes counting its dot is kept, unless the dot is
  // the first byte, and the part before it is cut on a CP932 character boundary to leave room for
  // it.
  if (result.size() > kAttachmentNameMax) {
    const std::size_t dot = result.rfind('.');
    const std::string extension =
        dot != std::string::npos && result.size() - dot <= 16 && dot > 0 ? result.substr(dot) : std::string();
    result = std::string(platform::cut_cp932(result, kAttachmentNameMax - extension.size())) + extension;
  }
  // For example, index 3 gives "attachment3".
  if (result.empty() || result == "." || result == "..") result = "attachment" + std::to_string(index);
  return result;
}

// The number goes before the last dot, or at the end when there is no dot or the dot is the first
// byte; for example, "report.pdf" gives "report(2).pdf" and ".profile" gives ".profile(2)".
std::string NumberedName(std::string_view name, int n) {
  const std::size_t dot = name.rfind('.');
  const std::string suffix = "(" + std::to_string(n) + ")";
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
  return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

DecodedMail DecodeMime(std::string_view message, std::string_view notice_format) {
  Walker walker(notice_format);
  DecodedMail& mail = walker.mail;
  // The size is checked before any splitting, and the reason states the cap in MiB.
  if (message.size() > kMailSizeCap) {
    mail.refusal = "larger than " + std::to_string(kMailSizeCap >> 20) + " MiB";
    return std::move(mail);
  }
  Lines lines;
  std::size_t at = 0;
  while (at < message.size()) {
    std::size_t end = message.find('\n', at);
    if (end == std::string_view::npos) end = message.size();
    std::string_view line = message.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line's length is measured after its CR is removed.
    if (line.size() > kLineCap) {
      mail.refusal = "a line longer than " + std::to_string(kLineCap >> 10) + " KiB";
      return std::move(mail);
    }
    lines.push_back(line);
    at = end + 1;
  }
  std::size_t i = 0;
  std::size_t head_size = 0;
  Lines head;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    // The head ends at the first empty line, and each head line counts 2 more bytes for its CR LF.
    head_size += lines[i].size() + 2;
    if (head_size > kHeadCap) {
      mail.refusal = "a head larger than " + std::to_string(kHeadCap >> 10) + " KiB";
      return std::move(mail);
    }
    head.push_back(lines[i]);
    // mail.head holds the decoded lines, while the fields are built from the raw ones.
    mail.head.push_back(DecodeHeaderWords(lines[i]));
  }
  const std::vector<Field> fields = fields_of(head);
  for (const Field& f : fields) {
    // Every From field is kept, in order, so IsCommandMail can see when a mail has more than one.
    if (f.name == "from") mail.from.push_back(f.value);
  }
  // The body begins after the blank line; a mail with no blank line has an empty body.
  const Lines body(lines.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, lines.size())), lines.end());
  walker.entity(fields, body);
  if (!mail.refusal.empty()) {
    // A refusal clears the body and the attachments but keeps the head and the From values.
    mail.body.clear();
    mail.attachments.clear();
  }
  return std::move(mail);
}

// Each line ends in CR LF, and one empty line separates the head from the body.
std::string MrvText(const DecodedMail& mail) {
  std::string out;
  for (const std::string& line : mail.head) out += line + "\r\n";
  out += "\r\n";
  for (const std::string& line : mail.body) out += line + "\r\n";
  return out;
}

}  // namespace mailsender
