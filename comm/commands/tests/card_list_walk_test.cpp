// The walk of the list copies over a stand-in for the card and the PC side:
// the question before replacing, the answers of dialog 132, the clean-up
// of an entry that did not end whole, and every status written back.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "card_lists/list_copy.h"
#include "command_texts.h"
#include "plccmd/dialogs.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {

// A deletion failing with this code marks the entry 3 and leaves the walk's result at 0. Another
// deletion failure, such as -10303, marks it 2 and becomes the result.
constexpr int kAccessDenied = -10325;

// Records what the walk asks of the two sides; answers from scripts.
class StandInCalls : public ListCopyCalls {
 public:
  std::set<std::string> existing;           // targets that exist (by card name)
  // Consumed from the front, one per question; once empty, every further question is answered kNo.
  std::vector<int> answers;                 // dialog 132, in order
  std::map<std::string, int> copy_results;  // by card name; 0 when absent
  // By card name; a name left out deletes successfully, and the target then no longer exists.
  std::map<std::string, int> delete_results;
  // One line per question, deletion and copy, in call order; the tests compare it whole, so the
  // order matters.
  std::vector<std::string> log;
  std::vector<std::string> texts;
  // The range passed to each start_entry, one per entry started.
  std::vector<int> ranges;

  void start_entry(const std::string& text, int range) override {
    texts.push_back(text);
    ranges.push_back(range);
  }
  // Passes the walk's total through unchanged, so ranges records the total the walk computed for
  // each entry.
  int entry_range(long long total) const override { return static_cast<int>(total); }
  int ask_overwrite(const std::string& question) override {
    log.push_back("ask " + question);
    if (answers.empty()) return OverwriteDialog::kNo;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  bool target_exists(const ListCopyFile& file) override {
    return existing.count(file.card_name) != 0;
  }
  int delete_target(const ListCopyFile& file) override {
    log.push_back("delete " + file.card_name);
    const auto it = delete_results.find(file.card_name);
    if (it != delete_results.end()) return it->second;
    existing.erase(file.card_name);
    return 0;
  }
  // The position advances by the file's size before the scripted result is looked at, so a failed
  // copy still moves it; only a success makes the target exist.
  int copy(const ListCopyFile& file, int& position) override {
    log.push_back("copy " + file.card_name + " " + file.pc_name + " " +
                  std::to_string(file.size) + " at " + std::to_string(position));
    position += file.size;
    const auto it = copy_results.find(file.card_name);
    if (it != copy_results.end() && it->second != 0) return it->second;
    existing.insert(file.card_name);
    return 0;
  }
};

CIcFileCopy entry_of(const char* base, std::vector<std::pair<const char*, int>> exts,
                     unsigned char status = 0) {
  // The PC name is the base under "/pc/"; the log shows card and PC names with the extension
  // added, e.g. "A.PRG" and "/pc/A.PRG".
  CIcFileCopy entry(base, (std::string("/pc/") + base).c_str(), status);
  for (const auto& [ext, size] : exts) entry.AddExtInfo(CIcExtInfo(ext, size));
  return entry;
}

// A and C hold one file each; B holds a 20-byte and a 4-byte file, so only B shows a copy starting
// past position 0 ("at 20").
IcCopyList three_entries() {
  IcCopyList list;
  list.Add(entry_of("A", {{"PRG", 10}}));
  list.Add(entry_of("B", {{"PRG", 20}, {"CMT", 4}}));
  list.Add(entry_of("C", {{"PRG", 30}}));
  return list;
}

std::vector<int> statuses(const IcCopyList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i).GetStatus());
  return out;
}

// The log line ask_overwrite records: "ask", the name and the exists text run together.
std::string question(const char* name) { return std::string("ask ") + name + command_string(kStrCardFileExists); }

TEST(CardListWalk, AnswersOfTheOverwriteQuestionAtTheSecondEntry) {
  using D = OverwriteDialog;
  struct Row {
    const char* what;
    int answer_at_second;
    int result;
    std::vector<int> statuses;
    std::vector<std::string> log;
  };
  // Status 0 marks an entry done and 1 one left uncopied, whether declined or never reached. Once
  // replacing is approved, each file of the entry is deleted just before its copy, and every
  // entry's first file starts at position 0.
  const std::vector<Row> rows = {
      {"Yes", D::kYes, 0, {0, 0, 0},
       {question("A"), "delete A.PRG", "copy A.PRG /pc/A.PRG 10 at 0", question("B"), "delete B.PRG",
        "copy B.PRG /pc/B.PRG 20 at 0", "delete B.CMT", "copy B.CMT /pc/B.CMT 4 at 20",
        question("C"), "delete C.PRG", "copy C.PRG /pc/C.PRG 30 at 0"}},
      {"Overwrite all: no question for the third", D::kAll, 0, {0, 0, 0},
       {question("A"), "delete A.PRG", "copy A.PRG /pc/A.PRG 10 at 0", question("B"), "delete B.PRG",
        "copy B.PRG /pc/B.PRG 20 at 0", "delete B.CMT", "copy B.CMT /pc/B.CMT 4 at 20",
        "delete C.PRG", "copy C.PRG /pc/C.PRG 30 at 0"}},
      {"No: the second is left alone", D::kNo, 0, {0, 1, 0},
       {question("A"), "delete A.PRG", "copy A.PRG /pc/A.PRG 10 at 0", question("B"), question("C"),
        "delete C.PRG", "copy C.PRG /pc/C.PRG 30 at 0"}},
      {"Cancel: the walk ends, nothing of the second is deleted", D::kCancel,
       plclink::kErrCancelled, {0, 1, 1},
       {question("A"), "delete A.PRG", "copy A.PRG /pc/A.PRG 10 at 0", question("B")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The same log is expected in both directions, so questions, deletions and copies come in the
    // same order either way.
    for (auto direction : {ListCopyDirection::kCardToPc, ListCopyDirection::kPcToCard}) {
      IcCopyList list = three_entries();
      StandInCalls calls;
      // Only the second entry's second file exists: one question an entry.
      calls.existing = {"A.PRG", "B.CMT", "C.PRG"};
      // Only the second answer varies; after kAll the third question is never asked and its kYes
      // stays unused.
      calls.answers = {D::kYes, row.answer_at_second, D::kYes};
      EXPECT_EQ(run_list_copy(list, direction, calls), row.result);
      EXPECT_EQ(statuses(list), row.statuses);
      EXPECT_EQ(calls.log, row.log);
    }
  }
}

TEST(CardListWalk, FailuresCleanTheEntryUpAndTheWalkGoesOn) {
  struct Row {
    const char* what;
    std::map<std::string, int> copy_results;
    std::map<std::string, int> delete_results;
    int result;
    std::vector<int> statuses;
    std::vector<std::string> log_of_b;  // what happened to the second entry
  };
  // After a failure inside an entry, every file of that entry is deleted again, including the one
  // just copied. A cancel marks B and C 1, while a failed copy or deletion marks only B with 2 and
  // the walk goes on to C.
  const std::vector<Row> rows = {
      {"cancel in the progress window during the second file", {{"B.CMT", plclink::kErrCancelled}},
       {}, plclink::kErrCancelled, {0, 1, 1},
       {"delete B.PRG", "copy B.PRG /pc/B.PRG 20 at 0", "delete B.CMT",
        "copy B.CMT /pc/B.CMT 4 at 20", "delete B.PRG", "delete B.CMT"}},
      {"a failed copy", {{"B.CMT", -10332}}, {}, -10332, {0, 2, 0},
       {"delete B.PRG", "copy B.PRG /pc/B.PRG 20 at 0", "delete B.CMT",
        "copy B.CMT /pc/B.CMT 4 at 20", "delete B.PRG", "delete B.CMT"}},
      {"a target that cannot be replaced", {}, {{"B.PRG", kAccessDenied}}, 0, {0, 3, 0},
       {"delete B.PRG", "delete B.PRG"}},
      {"a deletion that fails otherwise", {}, {{"B.PRG", -10303}}, -10303, {0, 2, 0},
       {"delete B.PRG", "delete B.PRG"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    IcCopyList list = three_entries();
    StandInCalls calls;
    calls.copy_results = row.copy_results;
    calls.delete_results = row.delete_results;
    // No target exists in these rows, so nothing is asked, yet each file of B is still deleted
    // before its copy.
    EXPECT_EQ(run_list_copy(list, ListCopyDirection::kPcToCard, calls), row.result);
    EXPECT_EQ(statuses(list), row.statuses);
    std::vector<std::string> log_of_b;
    // A space before "B." picks the lines naming a file of B by its card name, such as "delete
    // B.PRG".
    for (const std::string& line : calls.log) {
      if (line.find(" B.") != std::string::npos) log_of_b.push_back(line);
    }
    EXPECT_EQ(log_of_b, row.log_of_b);
  }
}

TEST(CardListWalk, TheLastFailureIsTheResult) {
  IcCopyList list = three_entries();
  StandInCalls calls;
  // Both A and C fail while B copies; the result is C's code, the later of the two, and neither
  // failure stops the walk.
  calls.copy_results = {{"A.PRG", -10302}, {"C.PRG", -10300}};
  EXPECT_EQ(run_list_copy(list, ListCopyDirection::kCardToPc, calls), -10300);
  EXPECT_EQ(statuses(list), (std::vector<int>{2, 0, 2}));
}

TEST(CardListWalk, AbsentAndSkippedFiles) {
  IcCopyList list;
  // -1: absent on the source side, so the target goes; below -1: skipped.
  list.Add(entry_of("D", {{"PRG", kIcFileAbsent}, {"CMT", -2}, {"DAT", 3}}));
  StandInCalls calls;
  calls.existing = {"D.CMT"};  // a skipped file's target asks nothing
  EXPECT_EQ(run_list_copy(list, ListCopyDirection::kCardToPc, calls), 0);
  EXPECT_EQ(statuses(list), (std::vector<int>{0}));
  // The absent file's target is deleted without a question or a copy, and the skipped file is
  // neither asked about, deleted nor copied. Only D.DAT's 3 bytes, made 4, count toward the range.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"delete D.PRG", "delete D.DAT",
                                                 "copy D.DAT /pc/D.DAT 3 at 0"}));
  // The range counts sizes made even.
  EXPECT_EQ(calls.ranges, (std::vector<int>{4}));
}

TEST(CardListWalk, ProgressTextsAndTheEmptyList) {
  IcCopyList list;
  // With kIcStatusShowExtension, the progress text and the question name the entry as its base
  // plus its first extension ("MAIN.PRG"), even though only MAIN.CMT exists; SUB, without the
  // flag, shows its base alone.
  list.Add(entry_of("MAIN", {{"PRG", 2}, {"CMT", 2}}, kIcStatusShowExtension));
  list.Add(entry_of("SUB", {{"PRG", 2}}));
  StandInCalls calls;
  calls.existing = {"MAIN.CMT"};
  calls.answers = {OverwriteDialog::kYes};
  EXPECT_EQ(run_list_copy(list, ListCopyDirection::kCardToPc, calls), 0);
  // Each text is the name, the direction's text and the entry's place as [index/count], counted
  // from 1.
  EXPECT_EQ(calls.texts, (std::vector<std::string>{
                             "MAIN.PRG" + command_string(kStrCardListReading) + " [1/2]",
                             "SUB" + command_string(kStrCardListReading) + " [2/2]"}));
  EXPECT_EQ(calls.log.front(), question("MAIN.PRG"));

  StandInCalls writing;
  // No target exists for this walk, so it asks nothing; only its progress text is checked.
  run_list_copy(list, ListCopyDirection::kPcToCard, writing);
  EXPECT_EQ(writing.texts.back(), "SUB" + command_string(kStrCardListWriting) + " [2/2]");

  IcCopyList empty;
  StandInCalls none;
  // An empty list returns 0 without starting an entry or calling either side.
  EXPECT_EQ(run_list_copy(empty, ListCopyDirection::kPcToCard, none), 0);
  EXPECT_TRUE(none.log.empty());
  EXPECT_TRUE(none.texts.empty());
}

}  // namespace
}  // namespace plccmd
