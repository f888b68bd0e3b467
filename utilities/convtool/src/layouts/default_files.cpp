/*
 * Builds, as byte strings, the default files convtool writes for a new installation. The two
 * binary files share the 20-byte head from plc_head. After it come zero-filled records of fixed
 * size, in which a few 16-bit fields (low byte first, through put_u16) and single bytes are set.
 * The address book and the permitted senders are each one line ending in CR LF.
 */
#include "layouts/default_files.h"

#include <cstdint>
#include <cstring>

namespace convtool {
namespace {

// Writes the low byte first. Offset + 1 must lie inside bytes, since operator[] does no check.
void put_u16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void put_u8(std::string& bytes, std::size_t offset, std::uint8_t value) {
  bytes[offset] = static_cast<char>(value);
}

// "PLC", the version "2.8" and a NUL, the format word 256 and a count.
std::string plc_head(std::uint16_t count) {
  // The 6 text bytes fill 0 to 5, bytes 6 and 7 stay NUL, the two words sit at 8 and 10, and bytes
  // 12 to 19 stay zero.
  std::string head(20, '\0');
  std::memcpy(head.data(), "PLC2.8", 6);
  put_u16(head, 8, 256);
  put_u16(head, 10, count);
  return head;
}

constexpr std::uint16_t kDataLoggerUnits = 254;
constexpr std::size_t kDataLoggerGeneral = 550;
constexpr std::size_t kDataLoggerUnit = 100;
constexpr std::uint16_t kFtpDownloads = 1500;
constexpr std::size_t kFtpGap = 50;
constexpr std::size_t kFtpDownload = 100;

}  // namespace

std::string default_datalogger_file() {
  // 20 head bytes + 550 general bytes + 254 records of 100 bytes = 25,970 bytes.
  std::string bytes = plc_head(kDataLoggerUnits);
  std::string general(kDataLoggerGeneral, '\0');
  put_u16(general, 11, 90);
  put_u16(general, 13, 1);
  put_u8(general, 15, 1);
  put_u8(general, 16, 1);
  put_u16(general, 17, 181);
  put_u16(general, 19, 1);
  bytes.append(general);
  for (std::uint16_t unit = 1; unit <= kDataLoggerUnits; ++unit) {
    std::string record(kDataLoggerUnit, '\0');
    put_u16(record, 0, unit);
    put_u8(record, 44, 1);
    put_u8(record, 47, 1);
    put_u16(record, 53, 10);
    put_u16(record, 55, 60);
    put_u16(record, 57, 9094);
    put_u8(record, 61, 1);
    put_u16(record, 62, 1);
    put_u8(record, 66, 1);
    put_u16(record, 74, 5);
    bytes.append(record);
  }
  return bytes;
}

std::string default_ftp_download_file() {
  // 20 head bytes + a 50-byte gap + 1500 records of 100 bytes = 150,070 bytes. Every record is a
  // copy of the one built below.
  std::string bytes = plc_head(kFtpDownloads);
  bytes.append(kFtpGap, '\0');
  std::string record(kFtpDownload, '\0');
  put_u16(record, 82, 1);
  for (std::uint16_t n = 0; n < kFtpDownloads; ++n) bytes.append(record);
  return bytes;
}

std::string default_address_book() { return "PLC,0100\r\n"; }
std::string default_permitted_senders() { return "PLC,0100,0\r\n"; }

}  // namespace convtool
