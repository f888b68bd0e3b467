// The send-mail file image.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mailfiles/send_mail_file.h"

namespace {

// Reads four bytes at the given offset as a little-endian unsigned number.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Reads two bytes at the given offset as a little-endian unsigned number.
std::uint16_t u16_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}

TEST(SendMailFile, ShortMailGivesTheKnownLayout) {
  mailfiles::SendMail mail;
  mail.to = "a@b";
  mail.subject = "S";
  mail.body = "B";
  const auto bytes = mailfiles::encode_send_mail_file(mail);
  ASSERT_TRUE(bytes.has_value());
  const std::string& b = *bytes;
  // 97 = a 32-byte header + six 6-byte directory entries (36) + the blocks 4+3, 4+1 and 4+1 +
  // three empty 4-byte counts.
  ASSERT_EQ(b.size(), 97u);
  EXPECT_EQ(b.substr(0, 4), std::string("MSD\0", 4));
  EXPECT_EQ(u16_at(b, 4), 0x0100);
  EXPECT_EQ(u32_at(b, 6), 32u);
  EXPECT_EQ(u16_at(b, 10), 6);
  // Byte 12 holds the packing byte, here 0, and zeros fill the rest of the header up to byte 32.
  EXPECT_EQ(b[12], 0);
  EXPECT_EQ(b.substr(13, 19), std::string(19, '\0'));

  const std::uint16_t types[6] = {1, 16, 32, 2, 3, 48};
  // Each block is a 4-byte length followed by its text and starts where the previous one ends: to
  // at 68 takes 4+3, so subject starts at 75.
  const std::uint32_t offsets[6] = {68, 75, 80, 85, 89, 93};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(u16_at(b, 32 + 6 * i), types[i]) << i;
    EXPECT_EQ(u32_at(b, 34 + 6 * i), offsets[i]) << i;
  }
  EXPECT_EQ(u32_at(b, 68), 3u);
  EXPECT_EQ(b.substr(72, 3), "a@b");
  EXPECT_EQ(u32_at(b, 75), 1u);
  EXPECT_EQ(b[79], 'S');
  EXPECT_EQ(u32_at(b, 80), 1u);
  EXPECT_EQ(b[84], 'B');
  for (std::size_t at : {85u, 89u, 93u}) EXPECT_EQ(u32_at(b, at), 0u);
}

TEST(SendMailFile, TextsPassAsTheyAreAndThePackingByteAsGiven) {
  mailfiles::SendMail mail;
  mail.body = "line 1\r\nline 2\r\n\x83\x65";
  mail.attachments = "/data/a.csv;/data/b.csv";
  mail.pack = 1;
  const std::string b = *mailfiles::encode_send_mail_file(mail);
  EXPECT_EQ(b[12], 1);
  // The body's offset is taken from directory entry 2, not assumed, so this holds for any lengths
  // before it.
  const std::uint32_t body = u32_at(b, 34 + 6 * 2);
  EXPECT_EQ(u32_at(b, body), mail.body.size());
  EXPECT_EQ(b.substr(body + 4, mail.body.size()), mail.body);
  const std::uint32_t attachments = u32_at(b, 34 + 6 * 5);
  // The attachments block comes last, so everything after its count is its text.
  EXPECT_EQ(b.substr(attachments + 4), mail.attachments);
}

// Writes a little-endian 16-bit value over two existing bytes; the string must already reach at +
// 1.
void put_u16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Writes a little-endian 32-bit value over four existing bytes.
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(SendMailFile, DecodeGivesBackWhatWasEncoded) {
  std::vector<mailfiles::SendMail> mails(3);
  mails[0].to = "a@b";
  mails[1] = {"x <x@example.com>;y@example.com", "\x8c\x8f\x96\xbc", "line\r\n.\r\n\x83\x65",
              "c@example.com", "d@example.com", "/tmp/a.csv;/tmp/b.csv", 1};
  // A 100002-byte body ending in a NUL and a 0xFF byte shows that texts are carried by length,
  // with no terminator.
  mails[2].body = std::string(100000, 'b') + std::string("\0\xff", 2);
  for (const auto& mail : mails) {
    const auto bytes = mailfiles::encode_send_mail_file(mail);
    ASSERT_TRUE(bytes.has_value());
    const auto decoded = mailfiles::decode_send_mail_file(*bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(*decoded, mail);
  }
}

// Files that are not what the encoder writes are refused with a reason,
// never read beyond their end.
TEST(SendMailFile, DecodeRefusesDamagedFiles) {
  mailfiles::SendMail mail;
  mail.to = "a@b";
  mail.subject = "S";
  mail.body = "B";
  const std::string good = *mailfiles::encode_send_mail_file(mail);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"no magic", [](std::string& b) { b[0] = 'X'; }},
      {"version 0x0200", [](std::string& b) { put_u16(b, 4, 0x0200); }},
      {"five entries", [](std::string& b) { put_u16(b, 10, 5); }},
      {"seven entries", [](std::string& b) { put_u16(b, 10, 7); }},
      {"directory beyond the end", [](std::string& b) { put_u32(b, 6, 90); }},
      {"directory offset wraps", [](std::string& b) { put_u32(b, 6, 0xFFFFFFF0u); }},
      {"a type twice", [](std::string& b) { put_u16(b, 32 + 6, 1); }},
      {"an unknown type", [](std::string& b) { put_u16(b, 32 + 6 * 5, 64); }},
      {"block beyond the end", [](std::string& b) { put_u32(b, 34 + 6 * 2, 96); }},
      {"count beyond the end", [](std::string& b) { put_u32(b, 93, 1); }},
      {"huge count", [](std::string& b) { put_u32(b, 68, 0xFFFFFFFFu); }},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(mailfiles::decode_send_mail_file(bytes).ok()) << c.what;
  }
  // Every prefix cut short of the full 97 bytes, the empty one included, must be refused.
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(mailfiles::decode_send_mail_file(std::string_view(good).substr(0, size)).ok())
        << "cut to " << size;
  }
  const auto version = mailfiles::decode_send_mail_file([&] {
    std::string b = good;
    put_u16(b, 4, 0x0200);
    return b;
  }());
  // The error message names the version it found, written in hex.
  EXPECT_NE(version.error().message.find("0x0200"), std::string::npos);
}

}  // namespace
