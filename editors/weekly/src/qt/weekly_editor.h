// weektimer assembled: the timer list window Weekly over W_TimSet.plc and
// the input window WeeklyIn.
#pragma once

#include "editorshared/qt/timer_editor.h"
#include "qt/weekly_in_window.h"
#include "records/weekly_codec.h"
#include "windows/weekly_page.h"

namespace weektimer {

class WeeklyEditor final
    : public editorshared::TimerEditor<WeeklyCodec, WeeklyPage, WeeklyInWindow> {
 public:
  explicit WeeklyEditor(editorshared::EditorSession& session);
};

int run(editorshared::EditorSession& session);

}  // namespace weektimer
