/*
 * Supplies the editor's identity, built once on first call and shared after that, and the list
 * setup that names the sound file, line limits, CSV kind, help context and the read and update
 * procedures.
 */
#include "records/sound_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"

namespace soundevents {

const editorshared::EditorIdentity& identity() {
  static const editorshared::EditorIdentity id{kProgram, kCaption,
                                               editorshared::settings_editor_texts("ｻｳﾝﾄﾞ")};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kSounds;
  setup.design_caption = kCaption;
  setup.max_lines = settingsfiles::kSoundMax;
  // Lines are added in steps of kSoundMin, up to kSoundMax.
  setup.add_step = settingsfiles::kSoundMin;
  setup.blank_records_when_missing = true;
  setup.csv_kind = csvexport::kind::kSounds;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadSoundText";
  setup.update_procedure = "fncUpdateSoundText";
  return setup;
}

}  // namespace soundevents
