/*
 * Builds evfiletrig's identity with its own message texts and the list settings for the
 * file-trigger file. The file has a fixed number of lines that is neither padded with blanks nor
 * grown.
 */
#include "records/filetrig_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"

namespace evfiletrig {
namespace {

editorshared::MessageTexts texts() {
  // ChangeGuard reads the message-box table by index, so the order in which texts are added
  // matters.
  editorshared::MessageTexts t = editorshared::settings_editor_texts(
      "ﾌｧｲﾙﾄﾘｶﾞ", {"情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"});
  t.message_box.push_back("ﾌｧｲﾙ処理登録で");
  return t;
}

}  // namespace

const editorshared::EditorIdentity& identity() {
  static const editorshared::EditorIdentity id{kProgram, kCaption, texts()};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kFileTriggers;
  setup.design_caption = kCaption;
  setup.max_lines = settingsfiles::kFileTriggerCount;
  // With an add step of 0 and fixed_lines equal to max_lines, the list always keeps
  // kFileTriggerCount lines.
  setup.add_step = 0;
  setup.blank_records_when_missing = false;
  setup.fixed_lines = settingsfiles::kFileTriggerCount;
  setup.csv_kind = csvexport::kind::kFileTriggers;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadFileTriggerText";
  setup.update_procedure = "fncUpdateFileTriggerText";
  return setup;
}

}  // namespace evfiletrig
