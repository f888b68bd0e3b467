// The fixed parts of W_MAILDATA.PLC: a 50-byte header and a table of 100
// index entries of 30 bytes, little-endian. The data blocks that follow
// are variable and written field by field (mail_data_codec.cpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace csvexport::mail {

static_assert(std::endian::native == std::endian::little,
              "the definitions file is little-endian and copied as records");

inline constexpr char kMailDataMagic[3] = {'P', 'L', 'C'};
inline constexpr char kMailDataVersionText[] = "2.8";
inline constexpr std::uint16_t kMailDataVersionWord = 0x0100;
inline constexpr std::size_t kMailDataReservedBytes = 20;  // at the end of every data block

#pragma pack(push, 1)
struct MailDataHeader {
  char magic[3];              // "PLC"
  char version_text[4];       // "2.8" and a NUL byte
  std::uint8_t zero;
  std::uint16_t version_word;  // 0x0100
  std::uint32_t table_offset;  // 50
  std::uint16_t count;         // 100
  std::uint8_t execute_mail;   // 1: the mail manager runs with the main program
  std::uint8_t reserved[33];
};

struct MailDataIndexEntry {
  std::uint16_t execute;       // not 0: the definition is active
  std::int16_t trigger_kind;
  std::int16_t trigger_no;
  std::uint32_t data_offset;   // absolute offset of the data block
  std::uint8_t reserved[20];
};
#pragma pack(pop)

static_assert(sizeof(MailDataHeader) == 50);
static_assert(offsetof(MailDataHeader, version_text) == 3);
static_assert(offsetof(MailDataHeader, version_word) == 8);
static_assert(offsetof(MailDataHeader, table_offset) == 10);
static_assert(offsetof(MailDataHeader, count) == 14);
static_assert(offsetof(MailDataHeader, execute_mail) == 16);
static_assert(sizeof(MailDataIndexEntry) == 30);
static_assert(offsetof(MailDataIndexEntry, trigger_kind) == 2);
static_assert(offsetof(MailDataIndexEntry, trigger_no) == 4);
static_assert(offsetof(MailDataIndexEntry, data_offset) == 6);

}  // namespace csvexport::mail
