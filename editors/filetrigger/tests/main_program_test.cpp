// What evfiletrig saves, as the main program reads it: the enabled
// entries with their triggers and notifications.
#include <gtest/gtest.h>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "events/event_readers.h"
#include "mkwork/work_folder.h"
#include "records/filetrig_codec.h"
#include "records/filetrig_texts.h"
#include "testsupport/environment.h"
#include "windows/change_guard.h"

namespace {

using namespace evfiletrig;

TEST(FileTriggersForTheMainProgram, TheSavedFileGivesTheEnabledEntries) {
  const auto program = editorshared_test::make_program_folder({});
  const auto work = testsupport::make_temp_dir("work");
  ASSERT_EQ(mkwork::write_all({program, work}), "");
  editorshared_test::RecordingPrompts prompts;
  editorshared_test::FakeNeighbours neighbours;
  editorshared::EditorSession session(identity(), "Japanese", prompts, neighbours);
  const FileTriggerCodec codec;
  ChangeGuard guard(session, "caption");
  editorshared::ListModel list(codec, list_setup(), session, &guard);
  ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);
  // true makes the entry selected, so the saved record is enabled.
  editorshared::TriggerEntry e = codec.entry_of(list.line_text(1), true);
  e.trigger_text = "M10F";
  e.trigger_kind = 18;
  e.contact_station = 3;
  e.contact_text = "Y21";
  e.event_text = "V15";
  e.detail = "second";
  list.put_record(1, codec.record_of_entry(e));
  ASSERT_EQ(list.save(), editorshared::kFileDone);

  const auto read = tavro::parse_file_triggers(testsupport::read_file(work / "W_FlTrig.plc"), false);
  EXPECT_EQ(read.code, tavro::kEventsRead);
  ASSERT_EQ(read.entries.size(), 2u);
  const tavro::FileTriggerEntry& demo = read.entries[0];
  EXPECT_EQ(demo.trigger_kind, tavro::kTriggerEvent);
  // V10 reads as word 16, the hex value of 10.
  EXPECT_EQ(demo.word, 16) << "V10";
  // The demo record has its contact and event switched off, so both flags read 0.
  EXPECT_EQ(demo.relay_flag, 0);
  EXPECT_EQ(demo.event_flag, 0);
  EXPECT_EQ(demo.message, "Demo row written");
  const tavro::FileTriggerEntry& second = read.entries[1];
  EXPECT_EQ(second.record, 1);
  EXPECT_EQ(second.trigger_kind, tavro::kTriggerRelay);
  // M10F becomes word 10 and bit F, the mask 1 << 15.
  EXPECT_EQ(second.word, 10);
  EXPECT_EQ(second.mask, 1u << 15);
  EXPECT_EQ(second.relay_station, 3);
  EXPECT_EQ(second.relay_kind, 2);
  // Y21 is number 33, hex 21, and event V15 is 21, hex 15.
  EXPECT_EQ(second.relay_number, 33);
  EXPECT_EQ(second.event_number, 21);
  EXPECT_EQ(second.message, "second");
}

}  // namespace
