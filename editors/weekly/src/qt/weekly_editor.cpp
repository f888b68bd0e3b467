/*
 * Builds weektimer's editor as the shared timer editor over a weekly codec whose names come from
 * the session; run opens it.
 */
#include "qt/weekly_editor.h"

#include "records/weekly_texts.h"

namespace weektimer {

WeeklyEditor::WeeklyEditor(editorshared::EditorSession& session)
    : TimerEditor(session, WeeklyCodec(names(session)), list_setup(), "Weekly", kTitles,
                  output_devices, msg::kNoDeviceInfo) {}

int run(editorshared::EditorSession& session) {
  return editorshared::run_editor<WeeklyEditor>(session);
}

}  // namespace weektimer
