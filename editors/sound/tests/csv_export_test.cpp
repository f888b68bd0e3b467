// The CSV export of soundevents through csvexport, bound by name from the
// program folder, with its Save-As answered by the test: a spreadsheet
// user's CSV reader finds the enabled entries.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "answering_save_as.h"
#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "platform/process.h"
#include "platform/text.h"
#include "records/sound_codec.h"
#include "records/sound_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace soundevents;
using editorshared_test::AnsweringSaveAs;
using editorshared_test::RecordingPrompts;

// The rows as Python's csv module reads them, one line a row, cells
// joined by "|".
std::vector<std::string> rows_read_by_python(const std::filesystem::path& csv) {
  // The script's output goes to a file beside the CSV and is read back below.
  const auto out = csv.parent_path() / "rows.txt";
  const std::string script =
      "import csv, sys\n"
      "with open(sys.argv[1], encoding='cp932', newline='') as f:\n"
      "    for row in csv.reader(f):\n"
      "        print('|'.join(row))\n";
  platform::StartOptions options;
  options.output_file = out;
  // Python's csv reader opens the file as cp932 with newline='' and prints one row per line, its
  // cells joined by "|".
  auto python = platform::Process::start("/usr/bin/python3", {"-c", script, csv.string()}, options);
  EXPECT_TRUE(python.ok());
  // When Python cannot start the rows are empty, so the comparison below fails instead of the test
  // crashing.
  if (!python) return {};
  EXPECT_EQ(python->wait(30000), 0);
  std::vector<std::string> rows;
  std::istringstream in(testsupport::read_file(out));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

TEST(SoundCsvExport, TheEnabledEntriesReachTheFile) {
  // The program folder holds the export libraries that csvexport binds by name.
  const auto program = editorshared_test::make_program_folder(
      {"libcsvexport.so", "csvexportEnu.res", "libsheetlink.so"});
  const auto work = testsupport::make_temp_dir("work");
  // An empty result means the work folder was written.
  ASSERT_EQ(mkwork::write_all({program, work}), "");
  RecordingPrompts prompts;
  editorshared::EditorSession session(identity(), "English", prompts,
                                      editorshared::bound_neighbours());
  const SoundCodec codec;
  editorshared::ListModel list(codec, list_setup(), session);
  // The list must load and show before records can be put into it.
  ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);

  SoundRecord alarm = blank_sound_record();
  alarm.enabled = 1;
  alarm.trigger_number = 175;  // M10F
  // 19 is the length of the path without a terminator; the rest of the field stays zero from the
  // blank record.
  std::memcpy(alarm.wave_file, "C:\\sounds\\alarm.wav", 19);
  std::memcpy(alarm.comment, "Alarm", 5);
  list.put_record(0, bytes_of(alarm));
  SoundRecord event = blank_sound_record();
  event.enabled = 1;
  event.trigger_kind = kEventV;
  event.trigger_number = 3;
  const std::string comment = platform::utf8_to_cp932("警報").value();
  std::memcpy(event.comment, comment.data(), comment.size());
  // Index 4 appears as entry 5 in the CSV.
  list.put_record(4, bytes_of(event));
  list.put_record(5, bytes_of(blank_sound_record()));  // not enabled: not exported

  const auto csv = testsupport::make_temp_dir("out") / "sounds.csv";
  AnsweringSaveAs save_as(csv);
  list.export_csv();
  // The Save-As dialog is answered exactly once, with no messages and an empty status.
  EXPECT_EQ(save_as.asked, 1);
  EXPECT_TRUE(save_as.messages.empty());
  EXPECT_EQ(list.status().text, "");
  // Text cells begin with an apostrophe, and each row ends in an empty cell; the disabled entry at
  // index 5 is absent.
  EXPECT_EQ(rows_read_by_python(csv),
            (std::vector<std::string>{"No.|Trigger|Wave file|Comment|",
                                      "   1|M - 10F|'C:\\sounds\\alarm.wav|'Alarm|",
                                      "   5|V - 03|'|'警報|"}));
}

}  // namespace
