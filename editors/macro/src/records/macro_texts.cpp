/*
 * Gives macroevents its identity and the list settings for W_Macro.plc: at most kMacroMax lines
 * added 100 at a time, blank records written when the file is missing, the macro CSV kind, the
 * help context and the read and update procedure names.
 */
#include "records/macro_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"

namespace macroevents {

const editorshared::EditorIdentity& identity() {
  // The function-local static is built on the first call and shared after that.
  static const editorshared::EditorIdentity id{
      kProgram, kCaption,
      editorshared::settings_editor_texts(
          "ﾏｸﾛ", {"情報ﾌｧｲﾙ(W_vDevInfo.Ini)が読み込めない為、終了します。"})};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kMacros;
  setup.design_caption = kCaption;
  setup.max_lines = settingsfiles::kMacroMax;
  setup.add_step = 100;
  setup.blank_records_when_missing = true;
  setup.csv_kind = csvexport::kind::kMacros;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadMacroText";
  setup.update_procedure = "fncUpdateMacroText";
  return setup;
}

}  // namespace macroevents
