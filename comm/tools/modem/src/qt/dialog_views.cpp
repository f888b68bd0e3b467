/*
 * Builds the Qt dialogs over the entry and confirmation models and keeps them in step: each user
 * action goes to the model, the view then redraws from the model's state, and the dialog closes
 * with the model's end code once the model sets one. Controls are named by their numeric ids,
 * which show_model reads back to ask the model which controls are enabled. The close box and
 * Escape go to the model too, so only the model decides when a dialog ends.
 */
#include "qt/dialog_views.h"

#include <QButtonGroup>
#include <QCloseEvent>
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
#include <QVBoxLayout>

#include "book/properties_text.h"
#include "port/dial_text.h"
#include "qt/dialog_font.h"
#include "qt/display_text.h"
#include "qt/text_limits.h"
#include "window_fit.h"

namespace modem_qt {
namespace {

class EntryView final : public QDialog {
 public:
  EntryView(modem::DestinationEntryDialog& model, const modem::TextTable& texts, QWidget* parent)
      : QDialog(parent), model_(model), texts_(texts) {
    setObjectName(control_name(modem::kEntryDialogId));
    setWindowTitle(to_qt(model.texts().caption));
    plcresources::fit_caption(this);
    auto* grid = new QGridLayout;
    // Each edit takes its field length; the third argument marks the number as a dial field.
    title_ = edit(modem::kEntryTitle, modem::kTitleChars, false);
    number_ = edit(modem::kEntryNumber, modem::kNumberChars, true);
    baud_ = new QComboBox(this);
    baud_->setObjectName(control_name(modem::kEntryBaud));
    for (int i = 0; i < modem::kBaudCount; ++i) {
      baud_->addItem(QString::fromLatin1(modem::baud_text(i).data(),
                                         static_cast<qsizetype>(modem::baud_text(i).size())));
    }
    // Labels with negative ids are static texts looked up in the text table under dialog 138.
    grid->addWidget(label(-1), 0, 0);
    grid->addWidget(title_, 0, 1, 1, 2);
    grid->addWidget(label(-2), 1, 0);
    grid->addWidget(number_, 1, 1, 1, 2);
    grid->addWidget(label(-3), 2, 0);
    grid->addWidget(baud_, 2, 1);
    grid->addWidget(label(-4), 2, 2);

    data_ = group(-5, {modem::kEntryData7, modem::kEntryData8});
    stop_ = group(-6, {modem::kEntryStop1, modem::kEntryStop2});
    parity_ = group(-7, {modem::kEntryParityNone, modem::kEntryParityOdd, modem::kEntryParityEven});
    auto* radios = new QHBoxLayout;
    radios->addWidget(data_.box);
    radios->addWidget(stop_.box);
    radios->addWidget(parity_.box);

    auto* buttons = new QHBoxLayout;
    const bool manager = model.variant() == modem::EntryVariant::manager;
    // The manager shows five buttons; the library shows only OK and Cancel, which use the Register
    // and Close ids.
    const std::vector<int> ids =
        manager ? std::vector<int>{modem::kEntryConnect, modem::kEntryInitialise, modem::kEntryRegister,
                                   modem::kEntryClose, modem::kEntryHelp}
                : std::vector<int>{modem::kEntryRegister, modem::kEntryClose};
    for (int id : ids) {
      auto* b = new QPushButton(label_text(texts_.label(modem::kEntryDialogId, id)), this);
      b->setObjectName(control_name(id));
      // Without auto-default, Enter in an edit presses no button.
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
      buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(radios);
    if (!manager) {
      auto* note = label(-8);
      note->setObjectName(control_name(modem::kEntryNote));
      note->setWordWrap(true);
      layout->addWidget(note);
    }
    layout->addLayout(buttons);
    // The title, number and baud controls keep the system font.
    apply_dialog_font(this, false, {modem::kEntryTitle, modem::kEntryNumber, modem::kEntryBaud});

    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
      // When the model refuses the text, the edit is set back to the model's last accepted text.
      if (!model_.type_title(from_qt(t))) title_->setText(to_qt(model_.title_text()));
    });
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (!model_.type_number(from_qt(t))) number_->setText(to_qt(model_.number_text()));
    });
    connect(title_, &QLineEdit::editingFinished, this, [this] { model_.leave_title(); });
    connect(number_, &QLineEdit::editingFinished, this, [this] { model_.leave_number(); });
    // activated fires only on a user choice, so show_model setting the index does not reach the
    // model.
    connect(baud_, &QComboBox::activated, this, [this](int i) { model_.choose_baud(i); });
    // Button ids in each group are positions from 0, matching the model's radio numbers.
    connect(data_.group, &QButtonGroup::idClicked, this, [this](int r) { model_.choose_data_radio(r); });
    connect(stop_.group, &QButtonGroup::idClicked, this, [this](int r) { model_.choose_stop_radio(r); });
    connect(parity_.group, &QButtonGroup::idClicked, this,
            [this](int r) { model_.choose_parity_radio(r); });
    show_model();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Escape goes to the model as the close box instead of QDialog's reject, which would end the
    // dialog without an end code.
    if (event->key() == Qt::Key_Escape) {
      model_.close_box();
      finish_if_ended();
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    model_.close_box();
    // The event is ignored so the window stays open unless the model ended; done then closes it.
    event->ignore();
    finish_if_ended();
  }

 private:
  struct Radios {
    QGroupBox* box = nullptr;
    QButtonGroup* group = nullptr;
  };

  QLabel* label(int id) { return new QLabel(label_text(texts_.label(modem::kEntryDialogId, id)), this); }

  QLineEdit* edit(int id, std::size_t limit, bool dial) {
    auto* e = new QLineEdit(this);
    e->setObjectName(control_name(id));
    limit_edit(e, limit, dial);
    return e;
  }

  Radios group(int label_id, std::initializer_list<int> ids) {
    Radios r;
    r.box = new QGroupBox(label_text(texts_.label(modem::kEntryDialogId, label_id)), this);
    r.group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(r.box);
    int index = 0;
    for (int id : ids) {
      auto* radio = new QRadioButton(label_text(texts_.label(modem::kEntryDialogId, id)), r.box);
      radio->setObjectName(control_name(id));
      r.group->addButton(radio, index++);
      layout->addWidget(radio);
    }
    return r;
  }

  static void check(const Radios& r, int index) {
    // An index with no button, such as -1, clears the group; an exclusive group does not let its
    // checked button be unchecked, so exclusivity is switched off for that step.
    if (QAbstractButton* b = r.group->button(index)) {
      b->setChecked(true);
    } else if (QAbstractButton* checked = r.group->checkedButton()) {
      r.group->setExclusive(false);
      checked->setChecked(false);
      r.group->setExclusive(true);
    }
  }

  void show_model() {
    title_->setText(to_qt(model_.title_text()));
    number_->setText(to_qt(model_.number_text()));
    baud_->setCurrentIndex(model_.baud_position());
    check(data_, model_.data_radio());
    check(stop_, model_.stop_radio());
    check(parity_, model_.parity_radio());
    // Only widgets with numeric object names are controls; unnamed labels fail the conversion and
    // keep their state.
    for (QWidget* w : findChildren<QWidget*>()) {
      bool ok = false;
      const int id = w->objectName().toInt(&ok);
      if (ok) w->setEnabled(model_.enabled(id));
    }
  }

  void press(int id) {
    // A button takes the edits as the focus leaving them would.
    model_.leave_title();
    model_.leave_number();
    model_.press(id);
    // When the model has not ended, the controls are redrawn, since a press can change values and
    // what is enabled; after Connect the focus returns to the number.
    if (!finish_if_ended()) {
      show_model();
      if (id == modem::kEntryConnect) number_->setFocus();
    }
  }

  bool finish_if_ended() {
    if (!model_.end_code()) return false;
    // done hands the model's end code to the caller of exec.
    done(*model_.end_code());
    return true;
  }

  modem::DestinationEntryDialog& model_;
  const modem::TextTable& texts_;
  QLineEdit* title_;
  QLineEdit* number_;
  QComboBox* baud_;
  Radios data_;
  Radios stop_;
  Radios parity_;
};

class ConfirmView final : public QDialog {
 public:
  ConfirmView(modem::ConnectConfirmDialog& model, const modem::TextTable& texts, QWidget* parent)
      : QDialog(parent), model_(model) {
    setObjectName(control_name(modem::kConfirmDialogId));
    setWindowTitle(label_text(texts.caption(modem::kConfirmDialogId)));
    plcresources::fit_caption(this);
    auto* grid = new QGridLayout;
    auto* title = new QLabel(to_qt(model.title()), this);
    title->setObjectName(control_name(modem::kConfirmTitle));
    auto* number = new QLabel(to_qt(model.number()), this);
    number->setObjectName(control_name(modem::kConfirmNumber));
    grid->addWidget(new QLabel(label_text(texts.label(modem::kConfirmDialogId, -1)), this), 0, 0);
    grid->addWidget(title, 0, 1);
    grid->addWidget(new QLabel(label_text(texts.label(modem::kConfirmDialogId, -2)), this), 1, 0);
    grid->addWidget(number, 1, 1);
    grid->addWidget(new QLabel(label_text(texts.label(modem::kConfirmDialogId, -3)), this), 2, 1);
    auto* ok = new QPushButton(label_text(texts.label(modem::kConfirmDialogId, modem::kConfirmOk)), this);
    ok->setObjectName(control_name(modem::kConfirmOk));
    connect(ok, &QPushButton::clicked, this, [this] {
      model_.press_ok();
      finish();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    apply_dialog_font(this, false);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    model_.close_box();
    event->ignore();
    finish();
  }
  // Escape reaches reject; like the close box, it ends the dialog only once the model has an end
  // code.
  void reject() override {
    model_.close_box();
    finish();
  }

 public:
  // Public so the model's end handler can close the view.
  void finish() {
    if (model_.end_code()) done(*model_.end_code());
  }

 private:
  modem::ConnectConfirmDialog& model_;
};

}  // namespace

void run_entry_dialog(modem::DestinationEntryDialog& model, const modem::TextTable& texts,
                      QWidget* parent) {
  EntryView view(model, texts, parent);
  view.exec();
}

void run_confirm_dialog(modem::ConnectConfirmDialog& model, const modem::TextTable& texts,
                        QWidget* parent) {
  ConfirmView view(model, texts, parent);
  // The handler captures the local view, so it is removed again before the view goes out of scope.
  model.set_end_handler([&view] { view.finish(); });
  // open may end the model at once; exec runs only when it has not.
  model.open();
  if (!model.end_code()) view.exec();
  model.set_end_handler({});
}

}  // namespace modem_qt
