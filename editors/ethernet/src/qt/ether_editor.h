// lanevents assembled: the list window Ethernet over W_Ether.plc, the
// station entry form EthernetIn with its reception permission form, and
// the overall settings EthernetAll.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editorshared/list_model.h"
#include "editorshared/session.h"
#include "qt/ether_window.h"
#include "records/ether_records.h"

namespace lanevents {

class EtherEditor {
 public:
  explicit EtherEditor(editorshared::EditorSession& session);
  ~EtherEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open();

  EtherWindow& window() { return *window_; }
  editorshared::ListModel& list() { return list_; }

 private:
  void open_page(std::size_t line);
  void open_overall();
  // False, and the reason in red, when the device information lists no
  // notify contact: the entry form cannot show a station.
  bool devices_known();

  EtherCodec codec_;
  editorshared::ListModel list_;
  std::vector<std::string> devices_;
  std::unique_ptr<EtherWindow> window_;
};

// The program after its start-up: the editor until its window closes.
int run(editorshared::EditorSession& session);

}  // namespace lanevents
