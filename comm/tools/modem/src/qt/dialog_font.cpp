#include "qt/dialog_font.h"

#include <QFont>
#include <memory>
#include <vector>

#include "plclink/codes.h"

namespace modem_qt {
namespace {

plcresources::CDlgFont& font_of_program() {
  static plcresources::CDlgFont font;
  return font;
}

class WidgetTarget : public plcresources::FontTarget {
 public:
  explicit WidgetTarget(QWidget* widget) : widget_(widget) {}
  int control_id() const override {
    bool ok = false;
    const int id = widget_->objectName().toInt(&ok);
    return ok ? id : 0;
  }
  void set_font(const plcresources::DialogFont& font, bool) override {
    QFont f(QString::fromStdString(font.face));
    f.setPointSizeF(font.tenths_of_point / 10.0);
    widget_->setFont(f);
  }

 protected:
  QWidget* widget_;
};

class WidgetDialog final : public plcresources::FontDialog {
 public:
  explicit WidgetDialog(QWidget* window) : self_(window) {
    for (QWidget* child : window->findChildren<QWidget*>()) children_.emplace_back(child);
  }
  int control_id() const override { return self_.control_id(); }
  void set_font(const plcresources::DialogFont& font, bool redraw) override {
    self_.set_font(font, redraw);
  }
  std::vector<plcresources::FontTarget*> child_windows() override {
    std::vector<plcresources::FontTarget*> out;
    for (WidgetTarget& child : children_) out.push_back(&child);
    return out;
  }

 private:
  WidgetTarget self_;
  std::vector<WidgetTarget> children_;
};

}  // namespace

void set_dialog_language(int language) {
  font_of_program().Release();
  font_of_program().Create(language == plclink::kLanguageEnglish ? 1 : 0);
}

const plcresources::CDlgFont& dialog_font() { return font_of_program(); }

void apply_dialog_font(QWidget* window, bool children_only, std::initializer_list<int> kept_ids) {
  std::vector<int> kept(kept_ids);
  kept.push_back(0);  // the list ends at its first 0
  WidgetDialog dialog(window);
  font_of_program().Apply(&dialog, children_only, kept);
}

}  // namespace modem_qt
