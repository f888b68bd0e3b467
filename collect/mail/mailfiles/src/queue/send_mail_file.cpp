/*
 * Builds the queued-mail file image that the decoder reads back. The image is a header, then a
 * directory of six entries right after it, then one block per field in the fixed order to,
 * subject, body, cc, bcc, attachments. Each block is a 32-bit length followed by the text.
 * HeadTextProblem screens header values separately and names the first fault it finds.
 */
#include "mailfiles/send_mail_file.h"

#include <array>
#include <cstring>
#include <limits>

namespace mailfiles {

std::optional<std::string> HeadTextProblem(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // Line breaks are checked before other control characters, so a CR gets the line-break text.
    // Tab is the one control character allowed.
    if (c == '\r' || c == '\n') return std::string("it holds a line break");
    if ((c < 0x20 && c != '\t') || c == 0x7F) return std::string("it holds a control character");
  }
  return std::nullopt;
}

std::optional<std::string> encode_send_mail_file(const SendMail& mail) {
  const std::array<std::pair<std::uint16_t, const std::string*>, kSendMailEntryCount> fields = {{
      {kSendMailTo, &mail.to},
      {kSendMailSubject, &mail.subject},
      {kSendMailBody, &mail.body},
      {kSendMailCc, &mail.cc},
      {kSendMailBcc, &mail.bcc},
      {kSendMailAttachments, &mail.attachments},
  }};

  SendMailHeader header{};
  std::memcpy(header.magic, kSendMailMagic, sizeof header.magic);
  header.version = kSendMailVersion;
  header.directory_offset = sizeof(SendMailHeader);
  header.entry_count = kSendMailEntryCount;
  header.pack = mail.pack;

  // The offsets first, so that the image is made in one buffer of its
  // final size with one copy of each text: a mail may hold up to
  // kSendMailFileMax bytes.
  std::array<SendMailDirectoryEntry, kSendMailEntryCount> directory{};
  std::size_t at = sizeof(SendMailHeader) + sizeof directory;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& text = *fields[i].second;
    // Each text length and each block offset must fit the 32-bit fields; otherwise nothing is
    // built and nullopt is returned.
    if (text.size() > std::numeric_limits<std::uint32_t>::max() ||
        at > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    directory[i] = SendMailDirectoryEntry{fields[i].first, static_cast<std::uint32_t>(at)};
    at += sizeof(std::uint32_t) + text.size();
  }

  std::string bytes;
  bytes.reserve(at);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(directory.data()), sizeof directory);
  for (const auto& field : fields) {
    const auto count = static_cast<std::uint32_t>(field.second->size());
    // Each block is the length word copied from memory, then the text, in the same order the
    // offsets were computed above.
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    bytes += *field.second;
  }
  return bytes;
}

}  // namespace mailfiles
