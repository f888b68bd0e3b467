// Memory-card files in sets, through the manager program to the simulator's
// card: list copies between the card and PC files in a temporary folder
// with a scripted overwrite question and a cancel in the progress window,
// and a card formatted with an image of PC files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_image/card_image.h"
#include "e2e_fixture.h"
#include "plccmd/plccmd.h"
#include "plcextlib/ic_file_copy.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"
#include "platform/file_stamp.h"
#include "testsupport/environment.h"

namespace {

using e2e_test::EndToEndTest;
using plccmd::OverwriteDialog;

// The station whose memory card every list call and every card access in these tests uses.
constexpr std::int16_t kStation = 1;
// What a list call returns when the walk is cancelled, whether from the overwrite question or from
// the progress window.
constexpr int kCancelled = -10054;

// Dialog 132 answered from a script; the questions kept.
class ScriptedDialogs final : public plccmd::DialogUi {
 public:
  // The answers are used front to back, one per question. Once they run out, run_overwrite answers
  // kNo.
  std::vector<int> answers;
  std::vector<std::string> questions;

  void message(const std::string&, const std::string&) override {}
  int run_task_selection(plccmd::TaskSelectionDialog&) override { return 0; }
  int run_ether_tasks(plccmd::EtherTaskDialog&) override { return 0; }
  // The question is kept before it is answered, so questions also counts the questions that got
  // the default kNo.
  int run_overwrite(plccmd::WindowId, OverwriteDialog& dialog) override {
    questions.push_back(dialog.message());
    if (answers.empty()) return OverwriteDialog::kNo;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// The progress window of a list call: the user asks to stop at the n-th
// pump of the entry whose text begins with `entry` (0: never).
class CancelInEntry final : public plccmd::ProgressUi {
 public:
  std::string entry;
  int at_pump = 0;
  // Counts the progress views created; no test shown here reads it.
  int views = 0;

  plccmd::WindowId dialog_parent(plccmd::WindowId) override { return 0; }
  plccmd::WindowId window_owner(plccmd::WindowId, plccmd::WindowId) override { return 0; }
  bool is_enabled(plccmd::WindowId) override { return true; }
  void set_enabled(plccmd::WindowId, bool) override {}
  std::unique_ptr<plccmd::ProgressView> create_view(plccmd::WindowId) override {
    ++views;
    return std::make_unique<View>(*this);
  }

 private:
  class View final : public plccmd::ProgressView {
   public:
    explicit View(CancelInEntry& ui) : ui_(ui) {}
    void show(const plccmd::ProgressFields& fields) override {
      // A new message resets the count, so at_pump counts the pumps since the current entry's text
      // appeared.
      if (fields.message != message_) pumps_ = 0;
      message_ = fields.message;
    }
    bool pump() override {
      // Returning true asks the call to stop. For example, with entry "B" and at_pump 2, the
      // second pump while a message beginning with "B" is shown returns true, and no other pump
      // does.
      if (ui_.at_pump == 0 || message_.rfind(ui_.entry, 0) != 0) return false;
      return ++pumps_ == ui_.at_pump;
    }

   private:
    CancelInEntry& ui_;
    std::string message_;
    int pumps_ = 0;
  };
};

// A PC file sent to the card is announced with its length made even: the
// card file ends with a byte 0 after an odd file.
std::string on_card(const std::string& bytes) {
  // For example, 7-byte B.CMT is expected as 8 bytes ending in 0, while 40-byte A.PRG stays as it
  // is.
  return bytes.size() % 2 == 0 ? bytes : bytes + '\0';
}

// Bytes that differ from file to file.
std::string content_of(const std::string& name, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (int i = 0; i < size; ++i) {
    // For example, "A.PRG" (5 characters) gives 65+5=70 for byte 0 and 77 for byte 1, wrapping in
    // char.
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(name[0] + i * 7 + name.size());
  }
  return bytes;
}

class CardListE2eTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    dir_ = testsupport::make_temp_dir("cardlists");
    // Installs this fixture's dialog and progress hooks. TearDown removes them before the base
    // tear-down, so no later code reaches these members through them.
    plccmd::set_dialog_ui(&dialogs_);
    plccmd::set_progress_ui(&progress_);
  }
  void TearDown() override {
    plccmd::set_progress_ui(nullptr);
    plccmd::set_dialog_ui(nullptr);
    EndToEndTest::TearDown();
  }

  std::filesystem::path pc(const std::string& name) const { return dir_ / name; }
  void put_pc(const std::string& name, const std::string& bytes) {
    testsupport::write_file(pc(name), bytes);
  }
  std::optional<std::string> pc_file(const std::string& name) const {
    if (!std::filesystem::exists(pc(name))) return std::nullopt;
    return testsupport::read_file(pc(name));
  }

  void put_card(const std::string& name, const std::string& bytes) {
    // The card is read, changed and written back whole through the model, keyed by the card's form
    // of the PC name.
    plcsim::MemoryCard card = sim_.model().memory_card(kStation);
    card.files[plcsim::card_file_name(name)].data.assign(bytes.begin(), bytes.end());
    sim_.model().set_memory_card(kStation, card);
  }
  std::optional<std::string> card_file(const std::string& name) {
    const plcsim::MemoryCard card = sim_.model().memory_card(kStation);
    const auto file = card.files.find(plcsim::card_file_name(name));
    if (file == card.files.end()) return std::nullopt;
    return std::string(file->second.data.begin(), file->second.data.end());
  }

  CIcFileCopy entry(const char* base, std::vector<std::pair<const char*, int>> exts) {
    // An entry is a base name with its PC path without extension, plus one extension and expected
    // size per file.
    CIcFileCopy copy(base, pc(base).string().c_str());
    for (const auto& [ext, size] : exts) copy.AddExtInfo(CIcExtInfo(ext, size));
    return copy;
  }

  static std::vector<int> statuses(const IcCopyList& list) {
    std::vector<int> out;
    // One status per entry, in list order.
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i).GetStatus());
    return out;
  }

  std::filesystem::path dir_;
  ScriptedDialogs dialogs_;
  CancelInEntry progress_;
};

// The three entries of the copies: A (40 bytes), B (200 and 7), C (30).
struct ListFile {
  const char* name;
  int size;
};
// The sizes match the entries the overwrite tests build.
const ListFile kFiles[] = {{"A.PRG", 40}, {"B.PRG", 200}, {"B.CMT", 7}, {"C.PRG", 30}};

// answer_at_b answers B's question, which is the second of the walk; replaced follows kFiles;
// questions is the expected count.
struct AnswerCase {
  const char* what;
  int answer_at_b;
  int result;
  std::vector<int> statuses;
  std::vector<bool> replaced;  // per kFiles
  std::size_t questions;
};

// The answers run Yes, then the row's answer, then Yes, with one question per entry. "Overwrite
// all" asks no question for C, so 2 questions. "No" leaves both of B's files and gives B status 1,
// but C is still copied. "Cancel" ends the call at B, so B and C get status 1 and only A is
// replaced.
const AnswerCase kAnswerCases[] = {
    {"Yes", OverwriteDialog::kYes, 0, {0, 0, 0}, {true, true, true, true}, 3},
    {"Overwrite all", OverwriteDialog::kAll, 0, {0, 0, 0}, {true, true, true, true}, 2},
    {"No", OverwriteDialog::kNo, 0, {0, 1, 0}, {true, false, false, true}, 3},
    {"Cancel", OverwriteDialog::kCancel, kCancelled, {0, 1, 1}, {true, false, false, false}, 2},
};

TEST_F(CardListE2eTest, CardToPcWithTheOverwriteQuestion) {
  for (const AnswerCase& row : kAnswerCases) {
    SCOPED_TRACE(row.what);
    IcCopyList list;
    list.Add(entry("A", {{"PRG", 40}}));
    list.Add(entry("B", {{"PRG", 200}, {"CMT", 7}}));
    list.Add(entry("C", {{"PRG", 30}}));
    // Each row rewrites both sides, so no row depends on what the previous row copied.
    for (const ListFile& f : kFiles) {
      put_card(f.name, content_of(f.name, f.size));
      put_pc(f.name, "old");
    }
    dialogs_.questions.clear();
    dialogs_.answers = {OverwriteDialog::kYes, row.answer_at_b, OverwriteDialog::kYes};

    EXPECT_EQ(QorIC01Files(&record_, kStation, &list), row.result);
    EXPECT_EQ(statuses(list), row.statuses);
    ASSERT_EQ(dialogs_.questions.size(), row.questions);
    // rfind at position 0 is a prefix test; index 1 is B's question.
    EXPECT_EQ(dialogs_.questions[1].rfind("B", 0), 0u) << "the display name leads the question";
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      EXPECT_EQ(pc_file(kFiles[i].name),
                row.replaced[i] ? content_of(kFiles[i].name, kFiles[i].size) : "old")
          << kFiles[i].name;
    }
  }
}

TEST_F(CardListE2eTest, PcToCardWithTheOverwriteQuestion) {
  for (const AnswerCase& row : kAnswerCases) {
    SCOPED_TRACE(row.what);
    IcCopyList list;
    list.Add(entry("A", {{"PRG", 40}}));
    list.Add(entry("B", {{"PRG", 200}, {"CMT", 7}}));
    list.Add(entry("C", {{"PRG", 30}}));
    for (const ListFile& f : kFiles) {
      put_pc(f.name, content_of(f.name, f.size));
      put_card(f.name, "old");
    }
    dialogs_.questions.clear();
    dialogs_.answers = {OverwriteDialog::kYes, row.answer_at_b, OverwriteDialog::kYes};

    EXPECT_EQ(QorIC02Files(&record_, kStation, &list), row.result);
    EXPECT_EQ(statuses(list), row.statuses);
    EXPECT_EQ(dialogs_.questions.size(), row.questions);
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      // The card holds an odd source with its added 0: B.CMT is expected as 8 bytes, while "old"
      // is written directly by put_card and gets no padding.
      EXPECT_EQ(card_file(kFiles[i].name),
                row.replaced[i] ? on_card(content_of(kFiles[i].name, kFiles[i].size)) : "old")
          << kFiles[i].name;
    }
  }
}

// Cancel in the progress window while B's second file is copied: both of
// B's targets go, the walk ends.
TEST_F(CardListE2eTest, CancelInTheSecondFileOfAnEntry) {
  // Both directions use the same list and the same cancel point, card to PC first.
  for (bool to_card : {false, true}) {
    SCOPED_TRACE(to_card ? "PC to card" : "card to PC");
    IcCopyList list;
    list.Add(entry("A", {{"PRG", 40}}));
    // B.PRG goes in one part, B.CMT in several.
    list.Add(entry("B", {{"PRG", 20}, {"CMT", 400}}));
    list.Add(entry("C", {{"PRG", 30}}));
    for (const ListFile& f : {ListFile{"A.PRG", 40}, ListFile{"B.PRG", 20}, ListFile{"B.CMT", 400},
                              ListFile{"C.PRG", 30}}) {
      if (to_card) {
        put_pc(f.name, content_of(f.name, f.size));
        put_card(f.name, "old");
      } else {
        put_card(f.name, content_of(f.name, f.size));
        put_pc(f.name, "old");
      }
    }
    // kAll answers the one overwrite question, so only the progress window stops the walk.
    dialogs_.answers = {OverwriteDialog::kAll};
    progress_.entry = "B";
    progress_.at_pump = 2;  // the first part of B.CMT

    const int result = to_card ? QorIC02Files(&record_, kStation, &list)
                               : QorIC01Files(&record_, kStation, &list);
    EXPECT_EQ(result, kCancelled);
    // A is done, B is cancelled and C is never reached; both of the last two get status 1.
    EXPECT_EQ(statuses(list), (std::vector<int>{0, 1, 1}));
    if (to_card) {
      EXPECT_EQ(card_file("A.PRG"), content_of("A.PRG", 40));
      EXPECT_FALSE(card_file("B.PRG"));
      EXPECT_FALSE(card_file("B.CMT"));
      EXPECT_FALSE(card_file("DUMI.A")) << "the card's scratch files went too";
      EXPECT_EQ(card_file("C.PRG"), "old");
    } else {
      EXPECT_EQ(pc_file("A.PRG"), content_of("A.PRG", 40));
      EXPECT_FALSE(pc_file("B.PRG"));
      EXPECT_FALSE(pc_file("B.CMT"));
      EXPECT_EQ(pc_file("C.PRG"), "old");
    }
    // The next pass sets it again; the reset leaves the progress window stopping nothing after the
    // loop.
    progress_.at_pump = 0;
  }
}

// Absent sources delete their targets, odd sizes come over exactly, and
// each entry's outcome is in its status.
TEST_F(CardListE2eTest, AbsentFilesOddSizesAndEveryStatus) {
  // Card to PC.
  {
    IcCopyList list;
    // kIcFileAbsent as a size marks a file absent at the source, whose target is deleted: the
    // stale D.PRG on the PC goes. Only D.DAT is copied.
    list.Add(entry("D", {{"PRG", kIcFileAbsent}, {"CMT", kIcFileAbsent}, {"DAT", 5}}));
    list.Add(entry("F", {{"PRG", 10}}));  // not on the card
    put_pc("D.PRG", "stale");
    put_card("D.DAT", content_of("D.DAT", 5));
    dialogs_.answers = {OverwriteDialog::kAll};
    // F.PRG is missing from the card, so F gets status 2 and the call returns -10332, while D
    // still gets 0.
    EXPECT_EQ(QorIC01Files(&record_, kStation, &list), -10332);
    EXPECT_EQ(statuses(list), (std::vector<int>{0, 2}));
    EXPECT_FALSE(pc_file("D.PRG"));
    EXPECT_FALSE(pc_file("D.CMT"));
    EXPECT_EQ(pc_file("D.DAT"), content_of("D.DAT", 5)) << "exactly the size, no byte more";
    EXPECT_FALSE(pc_file("F.PRG")) << "a failed entry leaves nothing behind";
  }
  // PC to card: a PC file that is missing fails its entry.
  {
    IcCopyList list;
    list.Add(entry("D", {{"PRG", kIcFileAbsent}, {"CMT", kIcFileAbsent}, {"DAT", 5}}));
    list.Add(entry("G", {{"PRG", 10}}));
    put_card("D.PRG", "stale");
    put_pc("D.DAT", content_of("D.DAT", 5));
    plcsim::MemoryCard card = sim_.model().memory_card(kStation);
    // Removing D.DAT, which the block above put on the card, makes the check below show a copy
    // made by this call.
    card.files.erase(plcsim::card_file_name("D.DAT"));
    sim_.model().set_memory_card(kStation, card);
    dialogs_.answers = {OverwriteDialog::kAll};
    // G.PRG does not exist on the PC, so G fails with status 2 and the call returns -10300.
    EXPECT_EQ(QorIC02Files(&record_, kStation, &list), -10300);
    EXPECT_EQ(statuses(list), (std::vector<int>{0, 2}));
    EXPECT_FALSE(card_file("D.PRG"));
    EXPECT_EQ(card_file("D.DAT"), on_card(content_of("D.DAT", 5)));
    EXPECT_FALSE(card_file("G.PRG"));
  }
  // A card file the card will not let go (status 6): status 3, the call's
  // result untouched, the card file as it was.
  {
    IcCopyList list;
    list.Add(entry("E", {{"PRG", 4}}));
    put_pc("E.PRG", "new!");
    put_card("E.PRG", "old");
    plcsim::MemoryCard card = sim_.model().memory_card(kStation);
    // The card answers the "IC04" command with kCardAccessDenied.
    card.statuses["IC04"] = plcsim::kCardAccessDenied;
    sim_.model().set_memory_card(kStation, card);
    dialogs_.answers = {OverwriteDialog::kYes};
    EXPECT_EQ(QorIC02Files(&record_, kStation, &list), 0);
    EXPECT_EQ(statuses(list), (std::vector<int>{3}));
    EXPECT_EQ(card_file("E.PRG"), "old");
  }
}

// A 256-KB card formatted with three PC files: the simulator's card holds
// what the builder makes of them, and nothing else was written.
TEST_F(CardListE2eTest, CardImageOfPcFiles) {
  put_pc("MAIN.PRG", "ABCDE");
  put_pc("MAIN.CMT", content_of("MAIN.CMT", 600));
  put_pc("SUB.DAT", "xy");
  ::chmod(pc("SUB.DAT").c_str(), 0444);
  IcCopyList list;
  list.Add(entry("MAIN", {{"PRG", 5}, {"CMT", 600}}));
  list.Add(entry("SUB", {{"DAT", 2}}));
  plcsim::MemoryCard card = sim_.model().memory_card(kStation);
  // Filling with 0xEE means any byte the format does not write stays 0xEE, and the byte-by-byte
  // comparison shows that nothing else was written.
  std::fill(card.image.begin(), card.image.end(), 0xEE);
  sim_.model().set_memory_card(kStation, card);

  ASSERT_EQ(QorIC0DFiles(&record_, kStation, 256, &list), 0);
  EXPECT_EQ(statuses(list), (std::vector<int>{0, 0}));

  std::vector<plccmd::CardImageFile> files;
  for (const auto& [base, ext, size] :
       {std::tuple{"MAIN", "PRG", 5}, std::tuple{"MAIN", "CMT", 600}, std::tuple{"SUB", "DAT", 2}}) {
    plccmd::CardImageFile file;
    file.base = base;
    file.ext = ext;
    file.size = size;
    // The modification time and write permission come from the PC file as the call sees it.
    const auto stamp = platform::file_stamp(pc(std::string(base) + "." + ext));
    ASSERT_TRUE(stamp);
    file.modified = stamp->modified;
    file.attribute = static_cast<std::uint8_t>(0x20 | (stamp->owner_may_write ? 0 : 0x01));
    files.push_back(file);
  }
  const plccmd::CardImageBuild build = plccmd::build_card_image(256, files);
  ASSERT_EQ(build.fault, plccmd::CardImageFault::kNone);
  // The expected card is 256*1024 bytes of 0xEE, with the boot area at 0, the FAT at 0x200, the
  // root at 0x600, and each file at its place's address.
  std::vector<std::uint8_t> expected(256 * 1024, 0xEE);
  std::copy(build.image.boot.begin(), build.image.boot.end(), expected.begin());
  std::copy(build.image.fat.begin(), build.image.fat.end(), expected.begin() + 0x200);
  std::copy(build.image.root.begin(), build.image.root.end(), expected.begin() + 0x600);
  // The 5-byte MAIN.PRG is stored with a 0 added, as on_card does. The places follow the order of
  // files.
  const std::string contents[] = {std::string("ABCDE") + '\0', content_of("MAIN.CMT", 600), "xy"};
  for (std::size_t i = 0; i < 3; ++i) {
    std::copy(contents[i].begin(), contents[i].end(), expected.begin() + build.image.places[i].address);
  }
  const std::vector<std::uint8_t> written = sim_.model().memory_card(kStation).image;
  ASSERT_EQ(written.size(), expected.size());
  // ASSERT stops at the first differing byte and names its offset.
  for (std::size_t at = 0; at < expected.size(); ++at) {
    ASSERT_EQ(written[at], expected[at]) << "at " << at;
  }
  EXPECT_EQ(build.image.root[32 * 2 + 11], 0x21) << "the read-only file";

  // A list the card cannot take is refused before the first block.
  const std::size_t frames_before = frames_received("IC0D").size();
  put_pc("TOOLONGNAME.DAT", "zz");
  IcCopyList refused;
  refused.Add(entry("MAIN", {{"PRG", 5}}));
  refused.Add(entry("TOOLONGNAME", {{"DAT", 2}}));
  // TOOLONGNAME is refused: MAIN gets status 1 and TOOLONGNAME status 2. No IC0D frame is sent and
  // the image stays as written.
  EXPECT_EQ(QorIC0DFiles(&record_, kStation, 256, &refused), -10028);
  EXPECT_EQ(statuses(refused), (std::vector<int>{1, 2}));
  EXPECT_EQ(frames_received("IC0D").size(), frames_before);
  EXPECT_EQ(sim_.model().memory_card(kStation).image, written);
}

}  // namespace
