#include "qt/qt_route_ui.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/text.h"

namespace commsetup {
namespace {

QString to_qt(const std::string& cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

QWidget* front_window() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

class QtRouteUi final : public RouteUi {
 public:
  bool can_show_dialogs() override { return true; }
  int run_station_dialog(StationDialog&, WindowId) override { return -1; }
  int run_ipunit_route_dialog(IpunitRouteDialog&, WindowId) override { return -1; }
  int run_hierarchy_dialog(HierarchyDialog&) override { return -1; }
  int run_level_dialog(LevelDialog&) override { return -1; }

  void warn(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Warning, to_qt(caption), to_qt(text), QMessageBox::Ok, front_window());
    box.setObjectName("warning");
    box.exec();
  }
  void notify(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, to_qt(caption), to_qt(text), QMessageBox::Ok, front_window());
    box.setObjectName("notice");
    box.exec();
  }
  bool ask(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Warning, to_qt(caption), to_qt(text),
                    QMessageBox::Ok | QMessageBox::Cancel, front_window());
    box.setObjectName("question");
    return box.exec() == QMessageBox::Ok;
  }
  void set_wait_cursor(bool on) override {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
};

}  // namespace

RouteUi* qt_route_ui() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtRouteUi ui;
  return &ui;
}

}  // namespace commsetup
