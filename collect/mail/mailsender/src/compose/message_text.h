// Message composition over Shift_JIS text (the Japanese code page), pure:
// the head of a mail, its text converted to ISO-2022-JP, encoded words,
// address lists. Texts are converted only on the way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace mailsender {

// One mail as the send pass hands it to the socket.
struct MailJob {
  std::string smtp_host;
  std::string sender_name;     // MYNAME
  std::string sender_address;  // MYMAIL
  std::string to;              // ';'-separated address lists
  std::string cc;
  std::string bcc;
  std::string subject;
  std::string attachments;     // ';'-separated paths
  int compress = 0;            // the packing byte of the send-mail file
  std::string body;
};

// Cuts `text` at each `delimiter`: a delimiter at the very end gives no
// empty last piece, two in a row give an empty piece, an empty text gives
// one empty piece. With `trim`, white space leaves both ends of each piece.
std::vector<std::string> SplitText(char delimiter, std::string_view text, bool trim);

// The pieces of an address list cut at ';' outside double quotes (a name
// may hold one in quotes), blanks trimmed, empty pieces left out. With
// `address_only`, a piece that holds '<' outside quotes gives the text
// between its last such '<' and the first '>' after it (none: an empty
// text, which is left out).
std::vector<std::string> SplitAddresses(std::string_view list, bool address_only);

// Why `value` cannot stand in a head line or an envelope command: it holds
// a line break or another control byte (a tab is allowed). nullopt: fine.
std::optional<std::string> ControlByteProblem(std::string_view value);

// Shift_JIS as ISO-2022-JP (JIS X 0208). Half-width katakana become full-
// width first (7-bit text has no place for them); a character of the code
// page's own rows (①, №, the extension kanji) goes as the same character
// of the standard rows where there is one, else as 〓, like a character
// without a JIS code and a byte that would shift the reader's character
// set.
std::string ToIso2022Jp(std::string_view sjis);

// One head line ("Name: value", no line end) as it goes out: each run of
// words holding non-ASCII text becomes encoded words of at most 75
// characters, and the line is folded before 76 where it can be. Ends in
// CR LF.
std::string EncodeHeaderLine(std::string_view line);

// A body made of CR LF lines: a lone CR or LF becomes CR LF, and a body
// that does not end in a line end gets one.
std::string NormaliseLineEnds(std::string_view body);

// A '.' doubled at the start of every CR LF line; the result ends in CR LF.
std::string StuffDots(std::string_view text);

// A fresh random MIME boundary that cannot occur in base64 text.
std::string MakeBoundary();
// A fresh Message-ID ("<...@host>").
std::string MakeMessageId(std::string_view host);
// The Message-ID of a queued mail, made from its send-mail file: the name's
// stem and the digest of its bytes. Every attempt at one file gives the
// same, so a receiver can drop a copy that came twice (after a lost answer
// SMTP cannot always tell whether the server kept the mail).
std::string QueuedMessageId(std::string_view stem, std::string_view digest, std::string_view host);
// English names of the days (Sunday first) and months, whatever the locale.
extern const char* const kDayNames[7];
extern const char* const kMonthNames[12];

// The Date value: "Tue, 02 Jan 2024 03:04:05 +0900".
std::string MailDate(const platform::LocalTime& t, int utc_offset_minutes);

// Standard base64 of `bytes`, no line breaks.
std::string Base64(std::string_view bytes);

struct HeadOptions {
  std::string date;
  std::string message_id;
  std::string x_mailer;
  std::string boundary;   // empty: a mail without attachments
  bool body_base64 = false;
};

// The head of a mail, ending in the empty line: From, To, Cc, Subject,
// Date, Message-ID, X-Mailer and the MIME lines. Bcc never shows.
std::string CreateSendHead(const MailJob& job, const HeadOptions& options);

// The head of the text part of a mail with attachments.
std::string TextPartHead(std::string_view boundary, bool body_base64);
// The head of one attachment's part: its file name as RFC 2231 gives it.
std::string AttachmentPartHead(std::string_view boundary, std::string_view file_name);

// True when a line of the converted body would be longer than 998 bytes.
bool NeedsBase64Body(std::string_view normalised_body);

}  // namespace mailsender
