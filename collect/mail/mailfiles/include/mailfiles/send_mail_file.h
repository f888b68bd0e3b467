// The send-mail file (.msd): one queued mail, written by the mail queue
// library and taken by the mail manager. All numbers little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "mailfiles/export.h"
#include "platform/result.h"

namespace mailfiles {

static_assert(std::endian::native == std::endian::little,
              "the send-mail file is little-endian and copied as records");

inline constexpr char kSendMailMagic[4] = {'M', 'S', 'D', '\0'};
inline constexpr std::uint16_t kSendMailVersion = 0x0100;
inline constexpr std::uint16_t kSendMailEntryCount = 6;

// Field types of the directory, in the fixed order of the entries.
inline constexpr std::uint16_t kSendMailTo = 1;
inline constexpr std::uint16_t kSendMailSubject = 16;
inline constexpr std::uint16_t kSendMailBody = 32;
inline constexpr std::uint16_t kSendMailCc = 2;
inline constexpr std::uint16_t kSendMailBcc = 3;
inline constexpr std::uint16_t kSendMailAttachments = 48;

#pragma pack(push, 1)
struct SendMailHeader {
  char magic[4];                 // "MSD" and a NUL byte
  std::uint16_t version;         // 0x0100
  std::uint32_t directory_offset;  // 32
  std::uint16_t entry_count;     // 6
  std::uint8_t pack;             // 1: pack the attachments into one archive
  std::uint8_t reserved[19];
};

// Each field's block is a 32-bit byte count and that many bytes of text,
// no terminator.
struct SendMailDirectoryEntry {
  std::uint16_t type;
  std::uint32_t offset;  // absolute offset of the field's block
};
#pragma pack(pop)

static_assert(sizeof(SendMailHeader) == 32);
static_assert(offsetof(SendMailHeader, version) == 4);
static_assert(offsetof(SendMailHeader, directory_offset) == 6);
static_assert(offsetof(SendMailHeader, entry_count) == 10);
static_assert(offsetof(SendMailHeader, pack) == 12);
static_assert(sizeof(SendMailDirectoryEntry) == 6);
static_assert(offsetof(SendMailDirectoryEntry, offset) == 2);

// One mail as the caller passed it: 8-bit texts in the Japanese code page.
// To, Cc and Bcc are address lists separated by ";", Attachments a list of
// full paths separated by ";"; a field not given is empty.
struct SendMail {
  std::string to;
  std::string subject;
  std::string body;
  std::string cc;
  std::string bcc;
  std::string attachments;
  std::uint8_t pack = 0;  // 1: pack the attachments into one archive
  bool operator==(const SendMail&) const = default;
};

// The largest send-mail file the mail manager takes. A queued mail is held
// in memory while it goes out (its text, the text made of CR LF lines, the
// converted text): a larger one is refused rather than let the mail
// manager take all memory, and the queue library refuses to make one.
// Attachments are files of their own, read as they go: only their list is
// in the file.
inline constexpr std::uintmax_t kSendMailFileMax = std::uintmax_t{32} << 20;

// The size of the file image of `mail`: the header, the directory, and a
// count and the text of each field.
inline std::uintmax_t SendMailFileSize(const SendMail& mail) {
  std::uintmax_t size = sizeof(SendMailHeader) + kSendMailEntryCount * sizeof(SendMailDirectoryEntry);
  for (const std::string* text : {&mail.to, &mail.subject, &mail.body, &mail.cc, &mail.bcc, &mail.attachments}) {
    size += sizeof(std::uint32_t) + text->size();
  }
  return size;
}

// The file image of a mail; nullopt when a text is too long for its count.
MAILFILES_CXX_API std::optional<std::string> encode_send_mail_file(const SendMail& mail);

// Why `value` cannot stand in a head line or an envelope command of the
// mail (To, Cc, Bcc, Subject): a line break or another control byte (a tab
// is allowed). nullopt: fine. The queue library refuses such a mail, and
// the mail manager too.
MAILFILES_CXX_API std::optional<std::string> HeadTextProblem(std::string_view value);

// The mail in a send-mail file image. Only version 0x0100 is taken; the
// directory must hold each of the six field types exactly once, and every
// offset and count must lie within `bytes`. The error says what is wrong.
MAILFILES_CXX_API platform::Result<SendMail> decode_send_mail_file(std::string_view bytes);

}  // namespace mailfiles
