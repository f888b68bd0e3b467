// velmo assembled: the timer list window Interval over W_CycSet.plc and
// the input window IntervalIn.
#pragma once

#include "editorshared/qt/timer_editor.h"
#include "qt/interval_in_window.h"
#include "records/interval_codec.h"
#include "windows/interval_page.h"

namespace velmo {

class IntervalEditor final
    : public editorshared::TimerEditor<IntervalCodec, IntervalPage, IntervalInWindow> {
 public:
  explicit IntervalEditor(editorshared::EditorSession& session);
};

int run(editorshared::EditorSession& session);

}  // namespace velmo
