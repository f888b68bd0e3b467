// W_MAILDATA.PLC: the exact layout, round trips, and files that are cut
// short, inconsistent or of another version.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "csvexport/mail_data.h"
#include "mail/mail_data_codec.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using csvexport::mail::decode_mail_data;
using csvexport::mail::encode_mail_data;

// 50 header bytes plus 100 index entries of 30 bytes: 50 + 30 × 100 = 3050, where the first data
// block starts.
constexpr std::size_t kHeaderAndTable = 3050;
// The block size of a default definition. Blocks hold counted texts, so a definition with longer
// texts has a larger block.
constexpr std::size_t kDefaultBlock = 110;

// The writer refuses any other count, as the 99-definition case below shows.
CMailDataArray default_array() {
  CMailDataArray array;
  for (int i = 0; i < kMailDefinitionCount; ++i) array.Add(CMailData());
  return array;
}

// A definition with every field away from its default; the texts hold
// two-byte characters of the Japanese code page.
CMailData full_definition(int number) {
  // The number set here is not written to the file; the reader sets it from the table position.
  CMailData d;
  d.SetNumber(static_cast<std::int16_t>(number));
  d.SetExecute(true);
  d.SetComment("\x83\x65\x83\x58\x83\x67 comment " + std::to_string(number));
  d.SetTriggerKind(kMailTriggerEvent);
  d.SetTriggerNo(static_cast<std::int16_t>(1599 - number));
  d.SetSubject("Alarm, line 3");
  d.SetAddress(0, "Ops <ops@example.com>;b@example.com");
  d.SetAddress(1, "c@example.com");
  d.SetAddress(2, "d@example.com");
  d.SetMessageText("Line one\r\nLine two");
  d.SetCellData(true);
  d.SetSheetName(std::string(kMailSheetNameBytes, 'S'));  // fills its field
  d.SetCellArea("AB12345", "A1");                          // 7 characters fill theirs
  d.SetAttachBook(0, true);
  d.SetAttachBook(1, true);
  d.SetAttachFile(true, "/data/a.csv;/data/b.csv");
  d.SetCompress(true);
  d.SetInformRelay(false);
  // Values at the edges, including a negative relay number, must come back unchanged.
  d.SetRelayDevice(254, 18, -2);
  d.SetInformEvent(false);
  d.SetEventNo(1599);
  return d;
}

// Little-endian, as the file stores its words. These helpers work on byte positions, so the checks
// do not depend on struct layout.
std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void put_u16(std::string& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Entry i starts 30 bytes after entry i - 1, behind the 50-byte header; entry_at(99) = 3020 and
// ends at 3050.
std::size_t entry_at(int index) { return 50 + 30 * static_cast<std::size_t>(index); }

TEST(MailDataFile, DefaultDefinitionsGiveTheKnownLayout) {
  const auto encoded = encode_mail_data(true, default_array());
  ASSERT_EQ(encoded.result, kWriteMailDataOk);
  const std::string& b = encoded.bytes;
  // 3050 + 100 × 110 = 14050: the table, then one 110-byte block per default definition.
  ASSERT_EQ(b.size(), 14050u);
  // The version text "PLC2.8" is padded with NULs to 8 bytes. It is followed by the version word,
  // the table offset 50, the count 100 and the execute byte, which true writes as 1.
  EXPECT_EQ(b.substr(0, 8), std::string("PLC2.8\0\0", 8));
  EXPECT_EQ(u16_at(b, 8), 0x0100);
  EXPECT_EQ(u32_at(b, 10), 50u);
  EXPECT_EQ(u16_at(b, 14), 100);
  EXPECT_EQ(b[16], 1);
  EXPECT_EQ(b.substr(17, 33), std::string(33, '\0'));
  // Index entries: execute 0, kind 18, number 0, offsets 3050, 3160, ...
  EXPECT_EQ(u16_at(b, entry_at(0)), 0);
  EXPECT_EQ(u16_at(b, entry_at(0) + 2), 18);
  EXPECT_EQ(u32_at(b, entry_at(0) + 6), kHeaderAndTable);
  EXPECT_EQ(u32_at(b, entry_at(1) + 6), kHeaderAndTable + kDefaultBlock);
  EXPECT_EQ(u32_at(b, entry_at(99) + 6), kHeaderAndTable + 99 * kDefaultBlock);
  // First block: six zero counts, then the fixed fields.
  const std::size_t block = kHeaderAndTable;
  EXPECT_EQ(b.substr(block, 12), std::string(12, '\0'));
  // Six counts (12 bytes), the cell-data flag (2), the 40-byte sheet name and two 7-byte cells
  // make 68 bytes. The next 110 - 68 - 20 = 22 bytes hold the flags checked here, and the last 20
  // bytes are reserved zeros.
  const std::size_t after_cells = block + 12 + 2 + 40 + 7 + 7;
  EXPECT_EQ(u16_at(b, after_cells + 6), 0);       // attachment names: count 0
  EXPECT_EQ(u16_at(b, after_cells + 10), 1);      // informing-relay flag
  EXPECT_EQ(u16_at(b, after_cells + 12), 1);      // relay node
  EXPECT_EQ(u16_at(b, after_cells + 14), 1);      // relay kind
  EXPECT_EQ(u16_at(b, after_cells + 18), 1);      // informing-event flag
  EXPECT_EQ(b.substr(block + kDefaultBlock - 20, 20), std::string(20, '\0'));
}

TEST(MailDataFile, EveryFieldSurvivesARoundTrip) {
  CMailDataArray array;
  for (int i = 1; i <= kMailDefinitionCount; ++i) {
    array.Add(i % 2 == 0 ? full_definition(i) : CMailData());
  }
  // Execute false checks that the header byte reads back false. With every second definition full,
  // blocks of both sizes alternate through the table.
  const auto encoded = encode_mail_data(false, array);
  ASSERT_EQ(encoded.result, kWriteMailDataOk);
  const auto decoded = decode_mail_data(encoded.bytes);
  ASSERT_EQ(decoded.result, kReadMailDataOk);
  EXPECT_FALSE(decoded.execute_mail);
  ASSERT_EQ(decoded.definitions.size(), 100u);
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    // The number is not stored: it is the position in the table.
    CMailData expected = array.GetAt(i);
    expected.SetNumber(static_cast<std::int16_t>(i + 1));
    EXPECT_TRUE(decoded.definitions[static_cast<std::size_t>(i)].IsSameData(expected)) << i;
  }
  // A full-width sheet name and a 7-character cell must survive with no room for a NUL.
  EXPECT_EQ(decoded.definitions[1].GetSheetName().size(), kMailSheetNameBytes);
  EXPECT_EQ(decoded.definitions[1].GetCell(0), "AB12345");
}

// Files that are refused, or read with the rules for odd values. Each case
// changes a valid image of 100 full definitions.
TEST(MailDataFile, OddAndDamagedFilesReadAsTheRulesSay) {
  CMailDataArray array;
  for (int i = 1; i <= kMailDefinitionCount; ++i) array.Add(full_definition(i));
  const std::string valid = encode_mail_data(true, array).bytes;
  // The offset of block 2, used below to cut the image 30 bytes into it.
  const std::uint32_t second_block = u32_at(valid, entry_at(1) + 6);

  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    int result;
    std::size_t definitions;  // read before the result
  };
  // A count below 100 reads only that many entries and succeeds, while a count above 100 ends as
  // truncated with nothing kept. Damage inside a block keeps the definitions before it. An offset
  // at the file end in entry 2 leaves 2, and a bad last block or a missing final byte leaves 99.
  const std::vector<Case> cases = {
      {"intact", [](std::string&) {}, kReadMailDataOk, 100},
      {"empty file", [](std::string& b) { b.clear(); }, kReadMailDataTruncated, 0},
      {"shorter than the header", [](std::string& b) { b.resize(49); }, kReadMailDataTruncated, 0},
      {"not PLC", [](std::string& b) { b[2] = 'X'; }, kReadMailDataNotPlc, 0},
      {"version 2.9", [](std::string& b) { b[5] = '9'; }, kReadMailDataVersionText, 0},
      {"version word 0x0101", [](std::string& b) { put_u16(b, 8, 0x0101); },
       kReadMailDataVersionWord, 0},
      {"older version word", [](std::string& b) { put_u16(b, 8, 0x00FF); }, kReadMailDataOk, 100},
      {"count 0", [](std::string& b) { put_u16(b, 14, 0); }, kReadMailDataOk, 0},
      {"count 3", [](std::string& b) { put_u16(b, 14, 3); }, kReadMailDataOk, 3},
      {"count 101", [](std::string& b) { put_u16(b, 14, 101); }, kReadMailDataTruncated, 0},
      {"count 65535", [](std::string& b) { put_u16(b, 14, 0xFFFF); }, kReadMailDataTruncated, 0},
      {"cut in the index table", [](std::string& b) { b.resize(entry_at(10) + 15); },
       kReadMailDataTruncated, 0},
      {"table offset beyond the file", [](std::string& b) { put_u32(b, 10, 0xFFFFFFF0u); },
       kReadMailDataTruncated, 0},
      {"data offset beyond the file",
       [](std::string& b) { put_u32(b, entry_at(2) + 6, static_cast<std::uint32_t>(b.size())); },
       kReadMailDataTruncated, 2},
      {"data offset near 4 GiB", [](std::string& b) { put_u32(b, entry_at(0) + 6, 0xFFFFFFFFu); },
       kReadMailDataTruncated, 0},
      {"text count past the end",
       [](std::string& b) {
         // The last block's first text count becomes 65535, far past the end of the file.
         const std::uint32_t last = u32_at(b, entry_at(99) + 6);
         put_u16(b, last, 0xFFFF);
       },
       kReadMailDataTruncated, 99},
      {"cut in the second block",
       [second_block](std::string& b) { b.resize(second_block + 30); }, kReadMailDataTruncated, 1},
      {"cut in the reserved bytes", [](std::string& b) { b.resize(b.size() - 1); },
       kReadMailDataTruncated, 99},
  };
  for (const Case& c : cases) {
    std::string bytes = valid;
    c.damage(bytes);
    const auto decoded = decode_mail_data(bytes);
    EXPECT_EQ(decoded.result, c.result) << c.name;
    EXPECT_EQ(decoded.definitions.size(), c.definitions) << c.name;
    // Each definition handed back before the failure must equal what was written.
    for (std::size_t i = 0; i < decoded.definitions.size(); ++i) {
      CMailData expected = array.GetAt(static_cast<int>(i));
      EXPECT_TRUE(decoded.definitions[i].IsSameData(expected)) << c.name << " definition " << i;
    }
  }

  // A count of 65535 whose entries all point at one block of six texts of
  // 65535 bytes would ask for some 25 GB; it is refused before anything is
  // read.
  std::string huge = valid.substr(0, 50);
  put_u16(huge, 14, 0xFFFF);
  // The block sits right after 65535 entries, at 50 + 30 × 65535. Six texts of 2 + 65535 bytes
  // make 393222 bytes per block, and 65535 entries pointing at it would total some 25.8 GB.
  const std::uint32_t block_at = 50 + 30 * 0xFFFFu;
  for (std::uint32_t i = 0; i < 0xFFFFu; ++i) {
    std::string entry(30, '\0');
    put_u32(entry, 6, block_at);
    huge += entry;
  }
  for (int text = 0; text < 6; ++text) {
    huge += std::string("\xFF\xFF", 2);
    huge += std::string(0xFFFF, 'x');
  }
  huge += std::string(200, '\0');
  const auto refused = decode_mail_data(huge);
  EXPECT_EQ(refused.result, kReadMailDataTruncated);
  EXPECT_TRUE(refused.definitions.empty());

  // The version text at bytes 3 to 5 is handed back even when it is not "2.8".
  std::string other_version = valid;
  std::memcpy(&other_version[3], "3.1", 3);
  EXPECT_EQ(decode_mail_data(other_version).version, "3.1");
}

// Only the index execute word treats any non-zero value as on; the cell-data flag, the
// informing-relay flag and the header's execute byte count as on only at 1. The cell-data flag
// sits right after the six counts. The relay flag sits 10 bytes after the 68 bytes of counts,
// flag, sheet and cells.
TEST(MailDataFile, FlagValuesOtherThanZeroAndOne) {
  std::string bytes = encode_mail_data(false, default_array()).bytes;
  put_u16(bytes, entry_at(0), 2);                         // index execute value 2: active
  put_u16(bytes, kHeaderAndTable + 12, 2);                // cell-data flag 2: off
  put_u16(bytes, kHeaderAndTable + 12 + 2 + 54 + 10, 2);  // informing relay 2: off
  bytes[16] = 2;                                          // execute-e-mail 2: off
  const auto decoded = decode_mail_data(bytes);
  ASSERT_EQ(decoded.result, kReadMailDataOk);
  EXPECT_TRUE(decoded.definitions[0].GetExecute());
  EXPECT_FALSE(decoded.definitions[0].GetCellData());
  EXPECT_FALSE(decoded.definitions[0].GetInformRelay());
  EXPECT_FALSE(decoded.execute_mail);
}

// What does not fit the file is refused before anything is written.
TEST(MailDataFile, WriterRefusesWhatDoesNotFit) {
  // These cases mark the limits: exactly 100 definitions, a 40-byte sheet name, 7-byte cells, and
  // texts under 65536 bytes, the most a 16-bit count can hold.
  const std::vector<std::pair<const char*, std::function<void(CMailDataArray&)>>> cases = {
      {"99 definitions", [](CMailDataArray& a) {
         CMailDataArray shorter;
         for (int i = 0; i < 99; ++i) shorter.Add(a.GetAt(i));
         a = shorter;
       }},
      {"sheet name of 41", [](CMailDataArray& a) {
         CMailData d;
         d.SetSheetName(std::string(41, 'S'));
         a.SetAt(50, d);
       }},
      {"start cell of 8", [](CMailDataArray& a) {
         CMailData d;
         d.SetCell(0, "ABC12345");
         a.SetAt(0, d);
       }},
      {"end cell of 8", [](CMailDataArray& a) {
         CMailData d;
         d.SetCell(1, "ABC12345");
         a.SetAt(99, d);
       }},
      {"message of 65536 bytes", [](CMailDataArray& a) {
         CMailData d;
         d.SetMessageText(std::string(65536, 'm'));
         a.SetAt(10, d);
       }},
      {"attachments of 65536 bytes", [](CMailDataArray& a) {
         CMailData d;
         d.SetAttachFile(true, std::string(65536, 'a'));
         a.SetAt(10, d);
       }},
  };
  const fs::path folder = testsupport::make_temp_dir("maildata");
  ASSERT_EQ(WriteMailDataFile(folder.string(), true, default_array()), kWriteMailDataOk);
  const std::string before = testsupport::read_file(folder / kMailDataFileName);
  // Each refused write must leave the earlier file byte for byte as it was.
  for (const auto& [name, change] : cases) {
    CMailDataArray array = default_array();
    change(array);
    EXPECT_EQ(WriteMailDataFile(folder.string(), false, array), kWriteMailDataDoesNotFit) << name;
    EXPECT_EQ(testsupport::read_file(folder / kMailDataFileName), before) << name;
  }
  // The largest texts that fit are written.
  CMailDataArray largest = default_array();
  CMailData d;
  d.SetMessageText(std::string(65535, 'm'));
  d.SetSheetName(std::string(40, 's'));
  largest.SetAt(0, d);
  EXPECT_EQ(WriteMailDataFile(folder.string(), false, largest), kWriteMailDataOk);
}

TEST(MailDataFile, FilesInFolders) {
  const fs::path folder = testsupport::make_temp_dir("maildata");
  bool execute = false;
  std::string version;
  CMailDataArray read;
  // A folder without the file, an empty folder text and a missing subfolder each fail to open or
  // to create.
  EXPECT_EQ(ReadMailDataFile(folder.string(), execute, read, version), kReadMailDataCannotOpen);
  EXPECT_EQ(ReadMailDataFile("", execute, read, version), kReadMailDataCannotOpen);
  EXPECT_EQ(WriteMailDataFile("", true, default_array()), kWriteMailDataCannotCreate);
  EXPECT_EQ(WriteMailDataFile((folder / "missing").string(), true, default_array()),
            kWriteMailDataCannotCreate);

  // A file of another spelling is the same file; the folder text may end
  // in a separator or not.
  CMailDataArray array = default_array();
  array.SetAt(4, full_definition(5));
  // The existing lower-case file is overwritten in place, and no second file with the
  // kMailDataFileName spelling appears.
  testsupport::write_file(folder / "w_maildata.plc", "old");
  ASSERT_EQ(WriteMailDataFile(folder.string() + "/", true, array), kWriteMailDataOk);
  EXPECT_FALSE(fs::exists(folder / kMailDataFileName));

  // The reader appends to what the array holds.
  read.Add(CMailData());
  ASSERT_EQ(ReadMailDataFile(folder.string(), execute, read, version), kReadMailDataOk);
  EXPECT_TRUE(execute);
  ASSERT_EQ(read.GetSize(), 101);
  // The 100 read definitions follow the one already present. Index 5 therefore holds the fifth,
  // written as full_definition(5) and numbered 5 by its position in the file.
  EXPECT_EQ(read.GetAt(5).GetNumber(), 5);
  EXPECT_EQ(read.GetAt(5).GetSubject(), "Alarm, line 3");

  // A version text is handed back with its refusal.
  std::string bytes = testsupport::read_file(folder / "w_maildata.plc");
  // Bytes 3 to 5 hold the version text. "2.7" is refused but still handed back through version.
  std::memcpy(&bytes[3], "2.7", 3);
  testsupport::write_file(folder / "w_maildata.plc", bytes);
  EXPECT_EQ(ReadMailDataFile(folder.string(), execute, read, version), kReadMailDataVersionText);
  EXPECT_EQ(version, "2.7");
}

}  // namespace
