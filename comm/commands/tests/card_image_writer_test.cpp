// Writing a card image from PC files over a stand-in card: the bytes that
// reach the card, the statuses written back, and the lists refused before
// the first block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "card_image/card_image_writer.h"
#include "command_texts.h"
#include "plclink/codes.h"
#include "platform/file_stamp.h"
#include "testsupport/environment.h"

namespace plccmd {
namespace {

// A card of bytes; blocks land where they are addressed.
class StandInCard : public CardImageCalls {
 public:
  // Filled with 0xEE so that any byte the writer never touches stands out from the zero padding it
  // does write.
  explicit StandInCard(int kb) : bytes(static_cast<std::size_t>(kb) * 1024, 0xEE) {}
  std::vector<std::uint8_t> bytes;
  // One pair for each write_block call, failing calls included.
  std::vector<std::pair<int, std::size_t>> blocks;  // address, words
  std::vector<std::string> stages;
  std::vector<int> ranges;
  int begin_code = 0;
  bool begun = false;
  // A block at a listed address returns its code without writing to bytes.
  std::map<int, int> fail_at;  // block address -> code

  int begin() override {
    begun = true;
    return begin_code;
  }
  void start_stage(const std::string& text, int range) override {
    stages.push_back(text);
    ranges.push_back(range);
  }
  // Stores each word low byte first from the block's byte address and advances the caller's
  // position by image_block_parts of the word count. A failing block changes neither.
  int write_block(int address, std::span<const std::uint16_t> words, int& position) override {
    blocks.emplace_back(address, words.size());
    const auto failure = fail_at.find(address);
    if (failure != fail_at.end()) return failure->second;
    for (std::size_t i = 0; i < words.size(); ++i) {
      bytes[address + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
      bytes[address + 2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    position += image_block_parts(static_cast<long long>(words.size()));
    return 0;
  }
};

class CardImageWriterTest : public ::testing::Test {
 protected:
  // Each test works in its own temporary directory.
  void SetUp() override { dir_ = testsupport::make_temp_dir("image"); }
  std::string pc(const char* name) { return (dir_ / name).string(); }
  void make(const char* name, const std::string& content) { testsupport::write_file(dir_ / name, content); }

  // MAIN.PRG (5 bytes) and MAIN.CMT (600), shown with the extension;
  // SUB.DAT (2).
  IcCopyList two_entries() {
    make("MAIN.PRG", "ABCDE");
    make("MAIN.CMT", std::string(600, 'c'));
    make("SUB.DAT", "xy");
    IcCopyList list;
    // With kIcStatusShowExtension this entry's stage text reads MAIN.PRG, while SUB's reads only
    // SUB.
    CIcFileCopy main("MAIN", pc("MAIN").c_str(), kIcStatusShowExtension);
    main.AddExtInfo(CIcExtInfo("PRG", 5));
    main.AddExtInfo(CIcExtInfo("CMT", 600));
    main.AddExtInfo(CIcExtInfo("BAK", -2));  // skipped
    list.Add(main);
    CIcFileCopy sub("SUB", pc("SUB").c_str());
    sub.AddExtInfo(CIcExtInfo("DAT", 2));
    list.Add(sub);
    return list;
  }

  std::filesystem::path dir_;
};

// Status of each list entry in order. In these tests a written entry ends with 0, the entry at
// fault with 2 and the others with 1.
std::vector<int> statuses(const IcCopyList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i).GetStatus());
  return out;
}

TEST_F(CardImageWriterTest, SystemAreaAndDataReachTheCard) {
  IcCopyList list = two_entries();
  ::chmod(pc("SUB.DAT").c_str(), 0444);
  StandInCard card(256);
  ASSERT_EQ(run_card_image(list, 256, card), 0);
  EXPECT_EQ(statuses(list), (std::vector<int>{0, 0}));

  // Boot sector, FAT, root directory, then the files at their clusters.
  EXPECT_EQ(card.blocks, (std::vector<std::pair<int, std::size_t>>{
                             {0, 256}, {0x200, 512}, {0x600, 2048},
                             {0x1600, 3}, {0x1800, 300}, {0x1C00, 1}}));
  EXPECT_EQ(card.stages, (std::vector<std::string>{
                             command_string(kStrCardFormatting),
                             "MAIN.PRG" + command_string(kStrCardListWriting) + " [1/2]",
                             "SUB" + command_string(kStrCardListWriting) + " [2/2]"}));
  // (256 + 512 + 2048 words), (606 bytes), (2 bytes).
  EXPECT_EQ(card.ranges, (std::vector<int>{1 + (2816 - 23 + 26) / 27, 1 + (303 - 23 + 26) / 27, 1}));

  // The plan is rebuilt from the same list so that the bytes on the card can be compared with its
  // image.
  const CardImagePlan plan = plan_card_image(list, 256);
  ASSERT_EQ(plan.code, 0);
  const auto at = [&](int address, std::size_t n) {
    return std::vector<std::uint8_t>(card.bytes.begin() + address, card.bytes.begin() + address + n);
  };
  EXPECT_EQ(at(0, 512), plan.image.boot);
  EXPECT_EQ(at(0x200, 1024), plan.image.fat);
  EXPECT_EQ(at(0x600, 4096), plan.image.root);
  // The odd file's missing byte is 0; the card beyond each file is as it was.
  EXPECT_EQ(at(0x1600, 7), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 0, 0xEE}));
  EXPECT_EQ(at(0x1800, 600), std::vector<std::uint8_t>(600, 'c'));
  EXPECT_EQ(card.bytes[0x1800 + 600], 0xEE);
  EXPECT_EQ(at(0x1C00, 2), (std::vector<std::uint8_t>{'x', 'y'}));

  // Root entries: names, sizes made even, attributes and local times of the
  // PC files.
  const auto& root = plan.image.root;
  EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "MAIN    PRG");
  // MAIN.PRG's 5 bytes are recorded as 6.
  EXPECT_EQ(root[28], 6);
  EXPECT_EQ(std::string(root.begin() + 64, root.begin() + 75), "SUB     DAT");
  EXPECT_EQ(root[11], kDirAttrArchive);
  EXPECT_EQ(root[64 + 11], kDirAttrArchive | kDirAttrReadOnly);
  // The entry's time and date come from the PC file's modification stamp.
  const auto stamp = platform::file_stamp(pc("SUB.DAT"));
  ASSERT_TRUE(stamp);
  EXPECT_EQ(root[64 + 22] | (root[64 + 23] << 8), dos_time(stamp->modified));
  EXPECT_EQ(root[64 + 24] | (root[64 + 25] << 8), dos_date(stamp->modified));
}

TEST_F(CardImageWriterTest, RefusedListsLeaveTheCardUntouched) {
  struct Row {
    const char* what;
    int kb;
    std::string main_prg;  // content of MAIN.PRG; "-" absent
    int prg_size;          // in the list
    const char* sub_base;
    const char* sub_ext;
    int result;
    std::vector<int> statuses;
  };
  const std::vector<Row> rows = {
      {"a PC file that is missing", 256, "-", 5, "SUB", "DAT", -10300, {2, 1}},
      {"a file absent on the source side", 256, "ABCDE", -1, "SUB", "DAT", -10300, {2, 1}},
      {"a PC file shorter than the list says", 256, "ABC", 5, "SUB", "DAT", -10302, {2, 1}},
      {"a name that is no 8.3 name", 256, "ABCDE", 5, "SUBFOLDER", "DAT", -10028, {1, 2}},
      {"a name twice", 256, "ABCDE", 5, "main", "prg", -10028, {1, 2}},
      {"a card of 0 KB", 0, "ABCDE", 5, "SUB", "DAT", -10028, {1, 1}},
      {"a card of 2049 KB", 2049, "ABCDE", 5, "SUB", "DAT", -10028, {1, 1}},
      {"more data than the card holds", 6, "ABCDE", 5, "SUB", "DAT", -10028, {1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts from an empty directory, so one row's files cannot satisfy the next.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (row.main_prg != "-") make("MAIN.PRG", row.main_prg);
    // The second entry's PC file is always OTHER with the row's extension, and the list names it
    // by sub_base.
    make((std::string("OTHER.") + row.sub_ext).c_str(), "xy");
    IcCopyList list;
    CIcFileCopy main("MAIN", pc("MAIN").c_str());
    main.AddExtInfo(CIcExtInfo("PRG", row.prg_size));
    list.Add(main);
    CIcFileCopy sub(row.sub_base, pc("OTHER").c_str());
    sub.AddExtInfo(CIcExtInfo(row.sub_ext, 2));
    list.Add(sub);
    StandInCard card(row.kb > 0 ? row.kb : 1);
    // Every refusal comes before begin. The entry at fault gets status 2 and every other entry 1,
    // while card faults mark both entries 1.
    EXPECT_EQ(run_card_image(list, row.kb, card), row.result);
    EXPECT_EQ(statuses(list), row.statuses);
    EXPECT_FALSE(card.begun);
    EXPECT_TRUE(card.blocks.empty());
  }
}

TEST_F(CardImageWriterTest, FailuresWhileWriting) {
  struct Row {
    const char* what;
    int begin_code;
    std::map<int, int> fail_at;
    int result;
    std::vector<int> statuses;
  };
  const std::vector<Row> rows = {
      {"the transaction lock refused: the list as it was", plclink::kErrLockTimeout, {},
       plclink::kErrLockTimeout, {kIcStatusShowExtension, 0}},
      {"the FAT", 0, {{0x200, -10013}}, -10013, {1, 1}},
      {"the first entry's second file", 0, {{0x1800, -10013}}, -10013, {2, 1}},
      {"a cancel there", 0, {{0x1800, plclink::kErrCancelled}}, plclink::kErrCancelled, {1, 1}},
      {"the last entry", 0, {{0x1C00, -5}}, -5, {0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    IcCopyList list = two_entries();
    StandInCard card(256);
    card.begin_code = row.begin_code;
    card.fail_at = row.fail_at;
    // A refused lock leaves the statuses as they were. A failure in the system area marks both
    // entries 1, a failure in an entry's data marks that entry 2, a cancel marks no entry 2, and
    // an entry already written keeps 0.
    EXPECT_EQ(run_card_image(list, 256, card), row.result);
    EXPECT_EQ(statuses(list), row.statuses);
  }
}

TEST_F(CardImageWriterTest, AFileThatChangedAfterTheCheckFailsItsEntry) {
  IcCopyList list = two_entries();
  const CardImagePlan plan = plan_card_image(list, 256);
  ASSERT_EQ(plan.code, 0);
  // The file disappears after the plan's checks passed, yet write_card_image still reports -10300
  // and marks that entry 2.
  std::filesystem::remove(pc("MAIN.CMT"));
  StandInCard card(256);
  EXPECT_EQ(write_card_image(list, plan, card), -10300);
  EXPECT_EQ(statuses(list), (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace plccmd
