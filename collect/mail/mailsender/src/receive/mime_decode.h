// The decoder of received mail: a retrieved message (CR LF lines, the end
// line and dot-stuffing already removed) becomes Shift_JIS text lines and
// the files it carries. Pure functions over bytes, bounded by the caps
// below: a mail beyond one is refused whole, never cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mailsender {

inline constexpr std::size_t kMailSizeCap = std::size_t{32} << 20;  // a whole message
inline constexpr std::size_t kLineCap = std::size_t{64} << 10;      // one line of it
inline constexpr std::size_t kHeadCap = std::size_t{256} << 10;     // its head
inline constexpr int kPartCap = 100;       // MIME parts, nested ones included
inline constexpr int kAttachmentCap = 20;  // files
// The longest attachment name kept, in bytes.
inline constexpr std::size_t kAttachmentNameMax = 200;

// The three bytes of one group of four base64 characters (a character
// outside the alphabet stands for 0).
void DecodeBase64Quad(std::string_view four, unsigned char out[3]);
// Base64 text (a remainder of one to three characters ignored) decoded up
// to its first zero byte and read as ISO-2022-JP.
std::string DecodeBase64Text(std::string_view text);
// ISO-2022-JP text in Shift_JIS; what has no Shift_JIS form becomes 〓.
std::string JisToShiftJis(std::string_view text);
// A head line in Shift_JIS: its ISO-2022-JP encoded words (B encoding)
// decoded and the rest read as ISO-2022-JP. Encoded words of other
// character sets, Q encoding and a word without its "?=" stay as they are.
std::string DecodeHeaderWords(std::string_view line);
// Word `n` of `line`, words cut at single blanks (so two blanks make an
// empty word); empty beyond the last.
std::string GetWord(std::string_view line, int n);

struct ReceivedAttachment {
  std::string name;  // a plain file name (SafeAttachmentName), Shift_JIS
  std::string bytes;
};

struct DecodedMail {
  // Shift_JIS lines: the head as it came (a folded field keeps its lines),
  // then the body text.
  std::vector<std::string> head;
  std::vector<std::string> body;
  std::vector<ReceivedAttachment> attachments;
  // The values of the head's From fields, unfolded, as received.
  std::vector<std::string> from;
  // Why the mail cannot be taken (a cap it exceeds); empty when decoded.
  std::string refusal;
};

// Decodes `message`. Text parts (7bit, 8bit, quoted-printable or base64;
// ISO-2022-JP, Shift_JIS, UTF-8 or US-ASCII) become body lines, nested
// multiparts are walked, HTML parts are left out, and each file becomes an
// attachment, represented in the body by an empty line and
// `notice_format` with %1 replaced by the names so far, each followed by a
// line end. The lines of part heads stay in the body, but for their
// Content-Transfer-Encoding and Content-Disposition fields.
DecodedMail DecodeMime(std::string_view message, std::string_view notice_format);

// The received-mail file of a decoded mail: the head lines, an empty line,
// the body lines, each ended by CR LF.
std::string MrvText(const DecodedMail& mail);

// A name from a mail as a plain file name: its last path component, no
// control bytes, at most kAttachmentNameMax bytes (the extension kept), and
// "attachment<n>" (n from 1) when nothing usable is left.
std::string SafeAttachmentName(std::string_view name, int index);
// "name(n).ext": the name another file of `name` takes.
std::string NumberedName(std::string_view name, int n);

// `text` in Shift_JIS from the character set a part names; a character
// without a Shift_JIS form becomes 〓. An unknown or missing set is read
// as ISO-2022-JP, which covers US-ASCII.
std::string ToShiftJis(std::string_view text, std::string_view charset);

}  // namespace mailsender
