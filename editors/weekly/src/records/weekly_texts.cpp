/*
 * Builds weektimer's identity, the list settings for its timer file, and the output-form and
 * weekday names that a session supplies. identity is built once and shared. list_setup and names
 * build a fresh value on each call.
 */
#include "records/weekly_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/file_names.h"

namespace weektimer {

const editorshared::EditorIdentity& identity() {
  // This is built on the first call only, and later calls return the same object, so a caller may
  // keep the reference.
  static const editorshared::EditorIdentity id{
      kProgram, kCaption,
      editorshared::settings_editor_texts(
          "ｳｨｰｸﾘｨﾀｲﾏ", {"情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"})};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kWeeklyTimers;
  setup.design_caption = kCaption;
  // max_lines and fixed_lines are both kWeeklyCount and add_step is 0, so the list has a fixed
  // count of lines. The tests show 100 lines whatever the file holds.
  setup.max_lines = settingsfiles::kWeeklyCount;
  setup.add_step = 0;
  setup.blank_records_when_missing = false;
  setup.fixed_lines = settingsfiles::kWeeklyCount;
  setup.csv_kind = csvexport::kind::kWeeklyTimers;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadWeeklyText";
  setup.update_procedure = "fncUpdateWeeklyText";
  return setup;
}

WeeklyNames names(const editorshared::EditorSession& session) {
  return {session.captions("EventType", kFormNames, "List"),
          session.captions("CheckBox", kWeekdayNames)};
}

}  // namespace weektimer
