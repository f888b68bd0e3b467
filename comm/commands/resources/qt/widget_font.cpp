#include "widget_font.h"

#include <QApplication>
#include <QFont>
#include <algorithm>
#include <vector>

namespace plcresources {
namespace {

class WidgetTarget : public FontTarget {
 public:
  explicit WidgetTarget(QWidget* widget) : widget_(widget) {}
  int control_id() const override {
    bool ok = false;
    const int id = widget_->objectName().toInt(&ok);
    return ok ? id : 0;
  }
  void set_font(const DialogFont& font, bool) override {
    QFont f(QString::fromStdString(font.face));
    f.setPointSizeF(font.tenths_of_point / 10.0);
    widget_->setFont(f);
  }

 private:
  QWidget* widget_;
};

class WidgetDialog final : public FontDialog {
 public:
  explicit WidgetDialog(QWidget* window) : self_(window) {
    for (QWidget* child : window->findChildren<QWidget*>()) children_.emplace_back(child);
  }
  int control_id() const override { return self_.control_id(); }
  void set_font(const DialogFont& font, bool redraw) override { self_.set_font(font, redraw); }
  std::vector<FontTarget*> child_windows() override {
    std::vector<FontTarget*> out;
    for (WidgetTarget& child : children_) out.push_back(&child);
    return out;
  }

 private:
  WidgetTarget self_;
  std::vector<WidgetTarget> children_;
};

}  // namespace

void apply_font(const CDlgFont& font, QWidget* window, bool children_only,
                std::span<const int> kept_ids) {
  if (window == nullptr) return;
  std::vector<int> kept(kept_ids.begin(), kept_ids.end());
  kept.push_back(0);  // the list ends at its first 0
  WidgetDialog dialog(window);
  font.Apply(&dialog, children_only, kept);
  if (!font.font()) return;
  // A Qt widget takes its parent's font unless it has one of its own: the
  // kept controls get the system font explicitly, as a control that was
  // never sent the dialog font keeps it.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    bool ok = false;
    const int id = child->objectName().toInt(&ok);
    if (!ok || id == 0 || std::find(kept_ids.begin(), kept_ids.end(), id) == kept_ids.end()) continue;
    const QFont system = QApplication::font(child);
    QFont own(system.family());
    own.setPointSizeF(system.pointSizeF());
    child->setFont(own);
  }
}

}  // namespace plcresources
