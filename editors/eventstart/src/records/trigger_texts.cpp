/*
 * Builds trigevents' fixed identity, the list settings for the event-trigger file and the
 * condition texts. Each value is assembled from the constants in the header and the shared
 * settings names.
 */
#include "records/trigger_texts.h"

#include "csvexport/csv_file_out.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/file_names.h"

namespace trigevents {

const editorshared::EditorIdentity& identity() {
  // A function-local static is built on the first call and then shared by every later caller. C++
  // makes that first construction thread-safe.
  static const editorshared::EditorIdentity id{kProgram, kCaption,
                                               editorshared::settings_editor_texts("ｲﾍﾞﾝﾄ")};
  return id;
}

editorshared::ListSetup list_setup() {
  editorshared::ListSetup setup;
  setup.file_name = settingsfiles::names::kEventTriggers;
  setup.design_caption = kCaption;
  // The tests expect a missing file to start as 100 blank lines and each add to grow the list by
  // 100, up to 1000 lines.
  setup.max_lines = settingsfiles::kEventTriggerMax;
  setup.add_step = settingsfiles::kEventTriggerBlock;
  setup.blank_records_when_missing = true;
  setup.csv_kind = csvexport::kind::kEventTriggers;
  setup.help_context = kHelpContext;
  setup.read_procedure = "fncReadTriggerText";
  setup.update_procedure = "fncUpdateTriggerText";
  return setup;
}

std::vector<std::string> condition_texts(const editorshared::EditorSession& session) {
  // The lookup is keyed by kConditions, whose last entry is empty, so a condition without a text
  // can still be matched by index.
  return session.captions("EventType", kConditions, "List");
}

}  // namespace trigevents
