// dialevents assembled: the list window Modem over W_Zeror.plc with its
// notify-station table, the entry form ModemIn and the overall settings
// ModemAll.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editorshared/list_model.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "records/modem_codec.h"

namespace dialevents {

class ModemEditor {
 public:
  explicit ModemEditor(editorshared::EditorSession& session);
  ~ModemEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open();

  editorshared::ListWindow& window() { return *window_; }
  editorshared::ListModel& list() { return list_; }
  const NotifyStationTable& stations() const { return stations_; }

 private:
  void open_page(std::size_t line);
  void open_overall();
  // False, and the reason in red, when the device information lists no
  // notify contact: the entry form cannot show a site.
  bool devices_known();

  NotifyStationTable stations_;
  ModemCodec codec_;
  editorshared::ListModel list_;
  std::vector<std::string> devices_;
  std::unique_ptr<editorshared::ListWindow> window_;
};

// The program after its start-up: the editor until its window closes.
int run(editorshared::EditorSession& session);

}  // namespace dialevents
