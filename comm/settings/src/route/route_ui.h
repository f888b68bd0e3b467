// The windowing side of the station and route dialogs: runs their models
// modally and shows their boxes. Programs with a Qt application get Qt
// windows; without one no dialog can be made; tests put their own in place.
#pragma once

#include <string>

#include "plccmd/progress_ui.h"
#include "plclink/records.h"

namespace commsetup {

using plccmd::WindowId;
class StationDialog;
class IpunitRouteDialog;
class HierarchyDialog;
class LevelDialog;

class RouteUi {
 public:
  virtual ~RouteUi() = default;
  virtual bool can_show_dialogs() = 0;
  // Each runs its dialog until the model has an end code and returns it
  // (closing the window is Cancel).
  virtual int run_station_dialog(StationDialog& dialog, WindowId parent) = 0;       // 140
  virtual int run_ipunit_route_dialog(IpunitRouteDialog& dialog, WindowId parent) = 0;  // 173
  virtual int run_hierarchy_dialog(HierarchyDialog& dialog) = 0;                    // 147
  virtual int run_level_dialog(LevelDialog& dialog) = 0;                            // 172
  // A warning box (OK); a plain box (OK, no icon); a warning with OK and
  // Cancel: true for OK.
  virtual void warn(const std::string& caption, const std::string& text) = 0;
  virtual void notify(const std::string& caption, const std::string& text) = 0;
  virtual bool ask(const std::string& caption, const std::string& text) = 0;
  virtual void set_wait_cursor(bool on) = 0;
};

// The interface in use: the one put in place, else Qt windows when the
// program runs a QApplication, else one that makes no dialog.
RouteUi& route_ui();
void set_route_ui(RouteUi* ui);

// The warning box of a result code in the record's language, captioned with
// the program key (else the record's task name).
void warn_result(const plclink::OpenRecord& record, const char* program_key, int code);

// The wait cursor for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() { route_ui().set_wait_cursor(true); }
  ~WaitCursor() { route_ui().set_wait_cursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace commsetup
