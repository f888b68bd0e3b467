// What evfiletrig saves, read by the CSV export of the file processes
// (kind 4 reads W_FlTrig.plc from the work folder itself) and exported by
// the list (kind 5), through csvexport bound by name from the program
// folder, its Save-As answered by the test.
#include <gtest/gtest.h>

#include <sstream>

#include "answering_save_as.h"
#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "records/filetrig_codec.h"
#include "records/filetrig_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace evfiletrig;
using editorshared_test::AnsweringSaveAs;
using editorshared_test::RecordingPrompts;

// The line of the CSV text that starts with `lead`.
std::string line_starting(const std::string& text, const std::string& lead) {
  // Reads the text line by line; rfind at position 0 matches only at the start, so the first line
  // beginning with lead is returned, and an empty string if no line does.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(lead, 0) == 0) return line;
  }
  return {};
}

// The program folder holds the CSV export and its libraries so bound_neighbours can bind csvexport
// by name; write_all makes the work folder whose W_FlTrig.plc the list loads and saves.
TEST(FileTriggerCsv, TheFileProcessExportReadsTheSavedFileAndTheListExportsIt) {
  const auto program = editorshared_test::make_program_folder(
      {"libcsvexport.so", "csvexportEnu.res", "libsheetlink.so"});
  const auto work = testsupport::make_temp_dir("work");
  ASSERT_EQ(mkwork::write_all({program, work}), "");
  RecordingPrompts prompts;
  editorshared::EditorSession session(identity(), "English", prompts,
                                      editorshared::bound_neighbours());
  const FileTriggerCodec codec;
  editorshared::ListModel list(codec, list_setup(), session);
  ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);
  editorshared::TriggerEntry e = codec.entry_of(list.line_text(1), false);
  e.enabled = 1;
  e.trigger_text = "M10F";
  e.trigger_kind = 18;
  e.trigger_number = 175;
  e.contact_station = 3;
  e.contact_text = "Y21";
  e.event_text = "V15";
  e.detail = "Saved by the editor";
  list.put_record(1, codec.record_of_entry(e));
  ASSERT_EQ(list.save(), editorshared::kFileDone);

  const auto out = testsupport::make_temp_dir("out");
  {
    AnsweringSaveAs save_as(out / "processes.csv");
    // Kind 4 is handed no records, so it must read W_FlTrig.plc from the work folder itself; this
    // checks what the save above wrote to disk.
    ASSERT_TRUE(session.neighbours.csv_file_out(0, 4, 0, nullptr).ok());
    EXPECT_TRUE(save_as.messages.empty());
  }
  const std::string processes = testsupport::read_file(out / "processes.csv");
  EXPECT_NE(line_starting(processes, "1,").find("V-10,,,\"'Demo row written\""), std::string::npos)
      << processes.substr(0, 600);
  const std::string second = line_starting(processes, "2,");
  EXPECT_NE(second.find("M-10F,"), std::string::npos) << second;
  EXPECT_NE(second.find("Y"), std::string::npos) << second;
  EXPECT_NE(second.find("V 15,\"'Saved by the editor\""), std::string::npos) << second;

  AnsweringSaveAs save_as(out / "triggers.csv");
  list.export_csv();
  EXPECT_NE(list.status().colour, editorshared::StatusColour::red) << list.status().text;
  const std::string triggers = testsupport::read_file(out / "triggers.csv");
  EXPECT_NE(line_starting(triggers, "   2,").find("On,M-10F,"), std::string::npos) << triggers.substr(0, 400);
  // A line starting with 2000 shows that every one of the 2000 list lines gets a row.
  EXPECT_NE(line_starting(triggers, "2000,"), "") << "one row per line";
}

}  // namespace
