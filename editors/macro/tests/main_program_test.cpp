// What macroevents saves, as the main program reads it.
#include <gtest/gtest.h>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "events/event_readers.h"
#include "mkwork/work_folder.h"
#include "records/macro_codec.h"
#include "records/macro_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace macroevents;

TEST(MacrosForTheMainProgram, TheSavedFileGivesTheEnabledEntries) {
  // Builds a program folder and a work folder with mkwork, then loads the W_Macro.plc that mkwork
  // wrote.
  const auto program = editorshared_test::make_program_folder({});
  const auto work = testsupport::make_temp_dir("work");
  ASSERT_EQ(mkwork::write_all({program, work}), "");
  editorshared_test::RecordingPrompts prompts;
  editorshared_test::FakeNeighbours neighbours;
  editorshared::EditorSession session(identity(), "Japanese", prompts, neighbours);
  const MacroCodec codec;
  editorshared::ListModel list(codec, list_setup(), session);
  ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);
  // Each device text is set together with its kind and number, because record_of_entry stores only
  // the kinds and numbers.
  editorshared::TriggerEntry e = codec.entry_of(list.line_text(5), true);
  e.trigger_text = "V3";
  e.trigger_kind = 22;
  e.trigger_number = 3;
  e.contact_station = 2;
  e.contact_text = "L7";
  e.contact_kind = 0;
  e.contact_number = 7;
  e.event_flag = 0;
  e.detail = "Book1!Report";
  list.put_record(5, codec.record_of_entry(e));
  ASSERT_EQ(list.save(), editorshared::kFileDone);

  const auto read = tavro::parse_macros(testsupport::read_file(work / "W_Macro.plc"), false);
  EXPECT_EQ(read.code, tavro::kEventsRead);
  ASSERT_EQ(read.entries.size(), 1u);
  const tavro::InformingEntry& m = read.entries[0];
  EXPECT_EQ(m.record, 5);
  // Trigger kind 22 is reported as kTriggerEvent, with its number 3 as the word.
  EXPECT_EQ(m.trigger_kind, tavro::kTriggerEvent);
  EXPECT_EQ(m.word, 3);
  // relay_flag is still 1, left from the blank entry.
  EXPECT_EQ(m.relay_flag, 1);
  EXPECT_EQ(m.relay_station, 2);
  EXPECT_EQ(m.relay_kind, 0);
  EXPECT_EQ(m.relay_number, 7);
  EXPECT_EQ(m.event_flag, 0);
}

}  // namespace
