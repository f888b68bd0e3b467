/*
 * Gives velmo its identity texts, the list settings for W_CycSet.plc and the output-form names
 * looked up through the session's captions.
 */
#include "records/interval_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"

namespace velmo {

const editorshared::EditorIdentity& identity() {
  static const editorshared::EditorIdentity id{
      kProgram, kCaption,
      editorshared::settings_editor_texts(
          "間隔ﾀｲﾏ", {"情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"})};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kIntervalTimers;
  setup.design_caption = kCaption;
  // The maximum, fixed and editable line counts all equal kIntervalCount, and with add_step 0 no
  // step for added lines is set.
  setup.max_lines = settingsfiles::kIntervalCount;
  setup.add_step = 0;
  // A missing file is not filled with blank records.
  setup.blank_records_when_missing = false;
  setup.fixed_lines = settingsfiles::kIntervalCount;
  // The timers after the 100th of a longer file are shown read-only and
  // stay in it as they are.
  setup.editable_lines = settingsfiles::kIntervalCount;
  setup.csv_kind = csvexport::kind::kIntervalTimers;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadIntervalText";
  setup.update_procedure = "fncUpdateIntervalText";
  return setup;
}

std::vector<std::string> form_names(const editorshared::EditorSession& session) {
  return session.captions("EventType", kFormNames, "List");
}

}  // namespace velmo
