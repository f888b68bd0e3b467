/*
 * Picks the RouteUi in use: one installed with set_route_ui, else the Qt interface when one is
 * reported, else a fallback that runs no dialog and sends every box to the program's message box.
 * A mutex guards the installed pointer.
 */
#include "route/route_ui.h"

#include <mutex>

#include "frame/result_message.h"
#include "plcresources/message_box.h"

#if COMMSETUP_WITH_QT
#include "qt/qt_route_ui.h"
#endif

namespace commsetup {
namespace {

// Without a display no dialog runs; boxes go to the program's message box.
class NoWindowsRouteUi final : public RouteUi {
 public:
  // Every dialog returns -1 at once, and ask shows its text and answers false.
  bool can_show_dialogs() override { return false; }
  int run_station_dialog(StationDialog&, WindowId) override { return -1; }
  int run_ipunit_route_dialog(IpunitRouteDialog&, WindowId) override { return -1; }
  int run_hierarchy_dialog(HierarchyDialog&) override { return -1; }
  int run_level_dialog(LevelDialog&) override { return -1; }
  void warn(const std::string& caption, const std::string& text) override { notify(caption, text); }
  void notify(const std::string& caption, const std::string& text) override {
    plcresources::message_box().show_ok(caption.empty() ? text : caption + ": " + text);
  }
  bool ask(const std::string& caption, const std::string& text) override {
    notify(caption, text);
    return false;  // nobody can say OK
  }
  void set_wait_cursor(bool) override {}
};

std::mutex g_mutex;
RouteUi* g_installed = nullptr;

}  // namespace

RouteUi& route_ui() {
  std::lock_guard lock(g_mutex);
  // The lock covers only the lookup; the returned interface must stay alive while callers use it.
  if (g_installed != nullptr) return *g_installed;
#if COMMSETUP_WITH_QT
  if (RouteUi* qt = qt_route_ui()) return *qt;
#endif
  static NoWindowsRouteUi none;
  return none;
}

void warn_result(const plclink::OpenRecord& record, const char* program_key, int code) {
  // A null or empty program key falls back to the record's task name.
  std::string caption = program_key != nullptr ? program_key : "";
  if (caption.empty()) caption = record.task_name;
  route_ui().warn(caption, expand_line_breaks(result_message_text(record, code)));
}

void set_route_ui(RouteUi* ui) {
  std::lock_guard lock(g_mutex);
  // Passing nullptr goes back to the Qt or fallback choice.
  g_installed = ui;
}

}  // namespace commsetup
