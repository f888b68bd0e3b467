// velmo assembled: the timer list window Interval over W_CycSet.plc and
// the input window IntervalIn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editorshared/list_model.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "records/interval_codec.h"

namespace velmo {

class IntervalEditor {
 public:
  explicit IntervalEditor(editorshared::EditorSession& session);
  ~IntervalEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version). The output devices
  // are read here: without them the list says so in red, keeps its save
  // and opens no page.
  bool open();

  editorshared::ListWindow& window() { return *window_; }
  editorshared::ListModel& list() { return list_; }

 private:
  void open_page(std::size_t line);
  bool devices_known();

  IntervalCodec codec_;
  editorshared::ListModel list_;
  std::vector<std::string> devices_;
  std::unique_ptr<editorshared::ListWindow> window_;
};

int run(editorshared::EditorSession& session);

}  // namespace velmo
