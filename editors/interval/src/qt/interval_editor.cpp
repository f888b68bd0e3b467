/*
 * Builds velmo's timer editor from the interval codec, page and input window; run hands the
 * session to the shared editor loop.
 */
#include "qt/interval_editor.h"

#include "records/interval_texts.h"

namespace velmo {

IntervalEditor::IntervalEditor(editorshared::EditorSession& session)
    : TimerEditor(session, IntervalCodec(form_names(session)), list_setup(), "Interval", kTitles,
                  output_devices, msg::kNoDeviceInfo) {}

int run(editorshared::EditorSession& session) {
  return editorshared::run_editor<IntervalEditor>(session);
}

}  // namespace velmo
