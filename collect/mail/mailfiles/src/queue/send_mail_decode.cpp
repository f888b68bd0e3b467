/*
 * Decodes a queued-mail file image into a SendMail. It checks the header's magic, version and
 * entry count, then walks the directory. Each directory entry gives a field type and the offset of
 * a block that holds a 32-bit length followed by that many bytes. Integers are read little-endian,
 * byte by byte, so no alignment is needed. Every failure returns an error text naming the cause,
 * and no partial mail is ever returned.
 */
#include <array>
#include <cstdio>
#include <cstring>

#include "mailfiles/send_mail_file.h"

namespace mailfiles {
namespace {

std::uint16_t u16_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  // Builds from the highest byte down, so the byte at position at ends up lowest: bytes 01 00 00
  // 00 read as 1.
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

constexpr std::array<std::uint16_t, kSendMailEntryCount> kTypes = {
    kSendMailTo, kSendMailSubject, kSendMailBody, kSendMailCc, kSendMailBcc, kSendMailAttachments};

// The place of `type` among the six; kSendMailEntryCount when unknown.
std::size_t slot_of(std::uint16_t type) {
  std::size_t slot = 0;
  while (slot < kTypes.size() && kTypes[slot] != type) ++slot;
  return slot;
}

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

platform::Result<SendMail> decode_send_mail_file(std::string_view bytes) {
  using platform::make_error;
  if (bytes.size() < sizeof(SendMailHeader)) return make_error("the file is shorter than its header");
  if (std::memcmp(bytes.data(), kSendMailMagic, sizeof kSendMailMagic) != 0) {
    return make_error("the file does not begin with MSD");
  }
  const unsigned version = u16_at(bytes, offsetof(SendMailHeader, version));
  if (version != kSendMailVersion) return make_error("version " + hex(version) + " is not 0x0100");

  SendMail mail;
  mail.pack = static_cast<std::uint8_t>(bytes[offsetof(SendMailHeader, pack)]);
  // Offsets and counts are held in 64 bits, so adding a 32-bit offset and a length cannot wrap
  // before the sum is compared with the file size.
  const std::uint64_t directory = u32_at(bytes, offsetof(SendMailHeader, directory_offset));
  const std::uint64_t entries = u16_at(bytes, offsetof(SendMailHeader, entry_count));
  if (entries != kSendMailEntryCount) {
    return make_error("the directory holds " + std::to_string(entries) + " entries, not 6");
  }
  // The whole directory must fit inside the file before any entry is read from it.
  if (directory + entries * sizeof(SendMailDirectoryEntry) > bytes.size()) {
    return make_error("the directory lies beyond the end of the file");
  }
  const std::array<std::string*, kSendMailEntryCount> fields = {
      &mail.to, &mail.subject, &mail.body, &mail.cc, &mail.bcc, &mail.attachments};
  std::array<bool, kSendMailEntryCount> seen{};
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::size_t at = directory + i * sizeof(SendMailDirectoryEntry);
    const std::uint16_t type = u16_at(bytes, at);
    const std::uint64_t block = u32_at(bytes, at + offsetof(SendMailDirectoryEntry, offset));
    const std::size_t slot = slot_of(type);
    if (slot == kTypes.size()) return make_error("unknown field type " + std::to_string(type));
    // With exactly six entries, no unknown types and no repeats, each of the six fields is filled
    // exactly once.
    if (seen[slot]) return make_error("field type " + std::to_string(type) + " appears twice");
    seen[slot] = true;
    if (block + sizeof(std::uint32_t) > bytes.size()) {
      return make_error("field type " + std::to_string(type) + " lies beyond the end of the file");
    }
    const std::uint64_t count = u32_at(bytes, block);
    // The count is checked against what remains after the length word, so a block claiming more
    // bytes than the file holds is refused.
    if (block + sizeof(std::uint32_t) + count > bytes.size()) {
      return make_error("field type " + std::to_string(type) + " runs beyond the end of the file");
    }
    fields[slot]->assign(bytes.substr(block + sizeof(std::uint32_t), count));
  }
  return mail;
}

}  // namespace mailfiles
