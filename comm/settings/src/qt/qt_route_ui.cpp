/*
 * Shows the station, IP-unit route, hierarchy and level dialogs, plus simple message boxes, with
 * Qt Widgets behind the RouteUi interface. Each run builds a view of the model, runs it modally
 * only while the model has no end code, and returns that code. A single instance serves every call
 * once a QApplication exists.
 */
#include "qt/qt_route_ui.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/text.h"
#include "qt/boxes.h"
#include "qt/route_views.h"
#include "route/hierarchy_dialog.h"
#include "route/ipunit_route_dialog.h"
#include "route/station_dialog.h"

namespace commsetup {
namespace {

QString to_qt(const std::string& cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

// A zero id means the front window; otherwise the widget with that native id, or nullptr when no
// widget has it.
QWidget* window_of(WindowId id) { return id != 0 ? QWidget::find(static_cast<WId>(id)) : front_window(); }

class QtRouteUi final : public RouteUi {
 public:
  template <typename Dialog>
  static int run(std::unique_ptr<QDialog> view, Dialog& dialog) {
    // A model that has already ended is never shown; if the view closes without an end code, 2 is
    // returned.
    if (!dialog.end_code()) view->exec();
    return dialog.end_code().value_or(2);
  }

  bool can_show_dialogs() override { return true; }
  int run_station_dialog(StationDialog& d, WindowId parent) override {
    return run(make_station_view(d, window_of(parent)), d);
  }
  int run_ipunit_route_dialog(IpunitRouteDialog& d, WindowId parent) override {
    return run(make_ipunit_route_view(d, window_of(parent)), d);
  }
  int run_hierarchy_dialog(HierarchyDialog& d) override { return run(make_hierarchy_view(d, front_window()), d); }
  int run_level_dialog(LevelDialog& d) override { return run(make_level_view(d, front_window()), d); }

  void warn(const std::string& caption, const std::string& text) override {
    run_box(QMessageBox::Warning, "warning", caption, text, QMessageBox::Ok);
  }
  void notify(const std::string& caption, const std::string& text) override {
    run_box(QMessageBox::NoIcon, "notice", caption, text, QMessageBox::Ok);
  }
  bool ask(const std::string& caption, const std::string& text) override {
    // True only for Ok.
    return run_box(QMessageBox::Warning, "question", caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  }
  // Override cursors stack, so each call with true needs a matching call with false.
  void set_wait_cursor(bool on) override {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
};

}  // namespace

RouteUi* qt_route_ui() {
  // Without a QApplication there are no widgets to show; the static instance is made on the first
  // call that passes this check.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtRouteUi ui;
  return &ui;
}

}  // namespace commsetup
