// What the library's Qt views share: the conversions of texts, controls
// named by their ids, the enabled and shown state taken from the model,
// and the base of the parameter dialogs' views (network-type box, OK,
// Cancel, Help). Only the view files include it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/control_ids.h"
#include "dialogs/param_dialog.h"
#include "frame/library_state.h"
#include "frame/texts.h"
#include "platform/text.h"
#include "plcresources/dlg_font.h"
#include "widget_font.h"
#include "window_fit.h"

namespace commsetup {

inline QString to_qt(const std::string& cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}
inline std::string from_qt(const QString& text) { return platform::utf8_to_cp932_lossy(text.toStdString()); }
inline QString name_of(int id) { return QString::number(id); }

// An entry no wider than what it holds: `chars` characters and a little.
inline void fit_to_chars(QLineEdit* edit, int chars) {
  const QFontMetrics metrics(edit->font());
  edit->setMaximumWidth(metrics.horizontalAdvance(QString(chars + 1, QLatin1Char('0'))) + 12);
}

// What every view of the library shares: controls named by id, texts of
// the dialog, the enabled and shown state taken from the model.
class View : public QDialog {
 public:
  View(int dialog_id, QWidget* parent) : QDialog(parent), dialog_id_(dialog_id) {
    setObjectName(name_of(dialog_id));
    // The title bar shows the caption whole.
    plcresources::fit_caption(this);
  }

 protected:

  QString text(int id) const { return to_qt(control_text(dialog_id_, id)); }
  QLabel* label(int id) {
    auto* l = new QLabel(text(id), this);
    l->setObjectName(name_of(id));
    return l;
  }
  QPushButton* button(int id, std::function<void()> act) {
    auto* b = new QPushButton(text(id), this);
    b->setObjectName(name_of(id));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, act] { act_and_show(act); });
    return b;
  }
  QComboBox* list(int id, const QStringList& items, std::function<void(int)> chosen) {
    auto* c = new QComboBox(this);
    c->setObjectName(name_of(id));
    c->addItems(items);
    connect(c, &QComboBox::activated, this, [this, chosen](int i) { act_and_show([&] { chosen(i); }); });
    return c;
  }
  // An editable list: the user types a value or picks one.
  QComboBox* entry_list(int id, const std::vector<int>& values, std::function<void(const std::string&)> typed) {
    auto* c = new QComboBox(this);
    c->setObjectName(name_of(id));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    for (int v : values) c->addItem(QString::number(v));
    connect(c->lineEdit(), &QLineEdit::textEdited, this,
            [typed](const QString& t) { typed(from_qt(t)); });
    connect(c, &QComboBox::activated, this,
            [this, c, typed](int i) { act_and_show([&] { typed(from_qt(c->itemText(i))); }); });
    return c;
  }
  QCheckBox* check(int id, std::function<void(bool)> set) {
    auto* b = new QCheckBox(text(id), this);
    b->setObjectName(name_of(id));
    connect(b, &QCheckBox::clicked, this, [this, set](bool on) { act_and_show([&] { set(on); }); });
    return b;
  }
  QRadioButton* radio(QButtonGroup* group, int id, std::function<void()> chosen) {
    auto* r = new QRadioButton(text(id), this);
    r->setObjectName(name_of(id));
    group->addButton(r);
    connect(r, &QRadioButton::clicked, this, [this, chosen] { act_and_show(chosen); });
    return r;
  }
  QGroupBox* group_box(int id) {
    auto* g = new QGroupBox(text(id), this);
    g->setObjectName(name_of(id));
    return g;
  }
  // A group box titled by its id that holds `members` side by side: they
  // are its children, so they lie inside its frame, and show and hide
  // with it.
  QGroupBox* group_of(int id, std::initializer_list<QWidget*> members) {
    QGroupBox* g = group_box(id);
    auto* row = new QHBoxLayout(g);
    for (QWidget* w : members) row->addWidget(w);
    row->addStretch();
    return g;
  }
  // The same with the members in rows of a grid: {label, field, range}. A
  // row of one member (a check box) spans the grid, so that its text does
  // not push the fields of the other rows to the right.
  QGroupBox* group_of_rows(int id, std::initializer_list<std::initializer_list<QWidget*>> rows) {
    QGroupBox* g = group_box(id);
    auto* grid = new QGridLayout(g);
    int r = 0;
    for (const auto& row : rows) {
      int c = 0;
      for (QWidget* w : row) {
        if (w != nullptr && row.size() == 1) {
          grid->addWidget(w, r, 0, 1, -1, Qt::AlignLeft);
        } else if (w != nullptr) {
          grid->addWidget(w, r, c, Qt::AlignLeft);
        }
        ++c;
      }
      ++r;
    }
    grid->setColumnStretch(3, 1);
    return g;
  }
  static void set_entry_text(QComboBox* c, const std::string& text) {
    if (c->lineEdit() != nullptr && c->lineEdit()->text() != to_qt(text)) c->setEditText(to_qt(text));
  }

  void act_and_show(const std::function<void()>& act) {
    act();
    if (const std::optional<int> code = end_code()) {
      done(*code);
      return;
    }
    show_model();
  }
  // Shows the model's state: values, then what is enabled and shown.
  void show_model() {
    show_values();
    for (QWidget* w : findChildren<QWidget*>()) {
      bool ok = false;
      const int id = w->objectName().toInt(&ok);
      if (!ok) continue;
      w->setEnabled(model_enabled(id));
      w->setVisible(model_visible(id));
    }
  }
  virtual void show_values() = 0;
  virtual std::optional<int> end_code() const = 0;
  virtual bool model_enabled(int id) const = 0;
  virtual bool model_visible(int) const { return true; }

  int dialog_id_;
};

// The base of the parameter dialogs' views: the network-type box, OK,
// Cancel and Help, F1, Escape and the window's close as Cancel.
class ParamView : public View {
 public:
  ParamView(ParamDialog& model, QWidget* parent) : View(model.dialog_id(), parent), model_(model) {
    setWindowTitle(to_qt(model.title()));
    network_ = new QComboBox(this);
    network_->setObjectName(name_of(kIdNetworkType));
    for (const BoxEntry& e : model.box_fill().entries) network_->addItem(to_qt(settings_string(e.label_id)), e.kind);
    network_->setCurrentIndex(model.box_index());
    connect(network_, &QComboBox::activated, this,
            [this](int i) { act_and_show([&] { model_.choose_kind(i); }); });
    top_ = new QHBoxLayout;
    top_->addWidget(label(kIdNetworkLabel));
    top_->addWidget(network_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(button(kIdOk, [this] { model_.press_ok(); }));
    buttons_->addWidget(button(kIdCancel, [this] { model_.press_cancel(); }));
    buttons_->addWidget(button(kIdHelp, [this] { model_.press_help(); }));
    body_ = new QGridLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top_);
    layout->addLayout(body_);
    layout->addLayout(buttons_);
    // The dialog of another kind opens where the last one was, frame and
    // all: not a title bar's height higher at each change.
    if (const auto& place = model.place_to_open_at()) plcresources::open_at(this, QPoint(place->x, place->y));
  }

  // Called once the dialog's own controls are built.
  void finish() {
    const std::vector<int> kept = model_.font_kept_controls();
    plcresources::apply_font(dialog_font(), this, false, kept);
    show_model();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F1) {
      act_and_show([this] { model_.press_help(); });
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void reject() override { act_and_show([this] { model_.press_cancel(); }); }
  // Where the dialog was while it showed, frame included: the place the
  // next dialog of the run opens at (a hidden window's frame is not known
  // for sure).
  void done(int code) override {
    if (isVisible()) last_place_ = plcresources::frame_top_left(this);
    View::done(code);
  }
  std::optional<int> end_code() const override { return model_.end_code(); }
  bool model_enabled(int id) const override { return model_.enabled(id); }
  bool model_visible(int id) const override { return model_.visible(id); }


 public:
  const std::optional<QPoint>& last_place() const { return last_place_; }

 protected:
  ParamDialog& model_;
  std::optional<QPoint> last_place_;
  QComboBox* network_;
  QHBoxLayout* top_;
  QGridLayout* body_;
  QHBoxLayout* buttons_;
};

}  // namespace commsetup
