/*
 * Builds the Qt windows of the station, IpunitRouteDialog, hierarchy and level models, each a thin
 * view that holds its model by reference. Every user act goes through RouteView::act: it runs the
 * model call, copies the model's state onto the controls with refresh, and closes the dialog once
 * the model reports an end code. Refreshes block the signals of the controls they change, so an
 * update made in code never calls back into the model. The hierarchy view adds a painted cell grid
 * whose clicks and keys reach the model through the same act path, and the make_ functions at the
 * end hand each view to the caller as an owned QDialog.
 */
#include "qt/route_views.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "frame/texts.h"
#include "platform/text.h"
#include "route/hierarchy_dialog.h"
#include "route/ipunit_route_dialog.h"
#include "route/station_dialog.h"
#include "window_fit.h"

namespace commsetup {
namespace {

// Ids of the OK and Cancel buttons, used as their object names through button().
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Model texts are CP932 byte strings; they reach Qt only after conversion to UTF-8.
QString to_qt(const std::string& cp932) { return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932)); }
// Control and dialog ids become decimal object names, so a control can be found by its id.
QString name_of(int id) { return QString::number(id); }

// What the views share: named controls, the dialog's texts, a refresh from
// the model after every act, and the end when the model has an end code.
class RouteView : public QDialog {
 public:
  // Names the dialog by its id and titles it with the dialog's caption; the derived views other
  // than LevelView then replace the title with the model's own.
  RouteView(int dialog_id, QWidget* parent) : QDialog(parent), dialog_id_(dialog_id) {
    setObjectName(name_of(dialog_id));
    setWindowTitle(to_qt(dialog_caption(dialog_id)));
    // The title bar shows the caption whole.
    plcresources::fit_caption(this);
  }

 protected:
  // Builds a control from the given arguments with this dialog appended as its Qt parent, so the
  // dialog deletes it; QLabel gets (text, parent) and QComboBox gets (parent).
  template <typename T, typename... Args>
  T* add(int id, Args&&... args) {
    T* control = new T(std::forward<Args>(args)..., this);
    control->setObjectName(name_of(id));
    return control;
  }
  // Takes the button's text from the dialog's control texts and falls back to the given English
  // text when that text is empty.
  QPushButton* button(int id, const char* fallback) {
    const std::string text = control_text(dialog_id_, id);
    auto* b = add<QPushButton>(id, text.empty() ? QString(fallback) : to_qt(text));
    // With auto-default off, Enter does not press whichever button happens to have focus.
    b->setAutoDefault(false);
    return b;
  }
  QRadioButton* radio(int id, const char* fallback) {
    const std::string text = control_text(dialog_id_, id);
    return add<QRadioButton>(id, text.empty() ? QString(fallback) : to_qt(text));
  }
  // Runs an act of the user, shows what the model says, ends when it ended.
  void act(const std::function<void()>& what) {
    what();
    refresh();
    // done is reached only when ended() reports an end code, so end_code() is never asked for a
    // value that is not there.
    if (ended()) done(end_code());
  }
  virtual void refresh() = 0;
  virtual bool ended() const = 0;
  virtual int end_code() const = 0;
  // Refills a combo box with the numbers in items, each stored as its item data too, then selects
  // the given index. The blocker keeps clear, addItem and setCurrentIndex from emitting
  // currentIndexChanged, which would call act and re-enter the model in the middle of a refresh. A
  // selected of -1 leaves no item current.
  static void fill(QComboBox* box, const std::vector<int>& items, int selected) {
    const QSignalBlocker block(box);
    box->clear();
    for (const int item : items) box->addItem(QString::number(item), item);
    box->setCurrentIndex(selected);
  }

  // Kept so that button() and radio() can look up this dialog's control texts.
  int dialog_id_;
};

// ---------------------------------------------------------------------------
// 173

class IpunitRouteView final : public RouteView {
 public:
  IpunitRouteView(IpunitRouteDialog& model, QWidget* parent)
      : RouteView(kIpunitRouteDialogId, parent), model_(model) {
    // The model's title replaces the caption set by the base constructor.
    setWindowTitle(to_qt(model.title()));
    no_route_ = radio(kIdNoRoute, "No route");
    use_route_ = radio(kIdUseRoute, "Route");
    label_ = add<QLabel>(kIdIpunitStationLabel, QString());
    stations_ = add<QComboBox>(kIdIpunitStations);
    routes_ = add<QComboBox>(kIdIpunitRoutes);
    // The route box holds the route numbers 1 to kIpunitRoutesMost in order, so index i stands for
    // route i + 1. It is filled once here, and refresh only moves its selection.
    for (int r = 1; r <= kIpunitRoutesMost; ++r) routes_->addItem(QString::number(r), r);
    ok_ = button(kIdOk, "OK");
    auto* cancel = button(kIdCancel, "Cancel");
    auto* layout = new QGridLayout(this);
    layout->addWidget(no_route_, 0, 0);
    layout->addWidget(use_route_, 1, 0);
    layout->addWidget(routes_, 1, 1);
    layout->addWidget(label_, 2, 0);
    layout->addWidget(stations_, 2, 1);
    layout->addWidget(ok_, 3, 0);
    layout->addWidget(cancel, 3, 1);
    connect(no_route_, &QRadioButton::clicked, this, [this] { act([this] { model_.choose_no_route(); }); });
    connect(use_route_, &QRadioButton::clicked, this, [this] { act([this] { model_.choose_route(); }); });
    // currentIndexChanged also fires when refresh or fill change the index, but both block these
    // signals, so only user choices reach the model.
    connect(stations_, &QComboBox::currentIndexChanged, this,
            [this](int index) { act([&] { model_.select_station(index); }); });
    // The box index is 0-based and route numbers start at 1: choosing the third entry (index 2)
    // selects route 3.
    connect(routes_, &QComboBox::currentIndexChanged, this,
            [this](int index) { act([&] { model_.select_route(index + 1); }); });
    connect(ok_, &QPushButton::clicked, this, [this] { act([this] { model_.ok(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { act([this] { model_.cancel(); }); });
    // Shows the model's starting state before the dialog opens.
    refresh();
  }
  // Escape and the window's close button become the model's cancel. The dialog closes only if the
  // model then reports an end code.
  void reject() override { act([this] { model_.cancel(); }); }

 private:
  void refresh() override {
    // Blocking routes_ stops setCurrentIndex below from sending select_route back to the model,
    // and no refresh is started from inside a refresh.
    const QSignalBlocker a(no_route_), b(use_route_), c(routes_);
    no_route_->setChecked(!model_.route_chosen());
    use_route_->setChecked(model_.route_chosen());
    no_route_->setEnabled(model_.radios_enabled());
    use_route_->setEnabled(model_.radios_enabled());
    routes_->setEnabled(model_.routes_enabled());
    // A route number below 1 means no route, so the box keeps its last selection rather than
    // taking index -1.
    if (model_.route_number() >= 1) routes_->setCurrentIndex(model_.route_number() - 1);
    label_->setText(to_qt(settings_string(model_.station_label_string())));
    // fill blocks the station box's own signals, so a changed list or index does not call
    // select_station.
    fill(stations_, model_.stations(), model_.station_index());
    stations_->setEnabled(model_.stations_enabled());
    ok_->setEnabled(model_.ok_enabled());
  }
  bool ended() const override { return model_.end_code().has_value(); }
  int end_code() const override { return *model_.end_code(); }

  IpunitRouteDialog& model_;
  QRadioButton* no_route_;
  QRadioButton* use_route_;
  QLabel* label_;
  QComboBox* stations_;
  QComboBox* routes_;
  QPushButton* ok_;
};

// ---------------------------------------------------------------------------
// 140

class StationView final : public RouteView {
 public:
  StationView(StationDialog& model, QWidget* parent) : RouteView(kStationDialogId, parent), model_(model) {
    setWindowTitle(to_qt(model.title()));
    // One English fallback text per option. A nullptr entry gets no radio button, and its slot in
    // options_ stays nullptr.
    const char* names[kOptionCount] = {"Own", "Multi-drop", "Route", nullptr, nullptr, "Hierarchy (CPU)",
                                       "Hierarchy (link unit)"};
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < kOptionCount; ++i) {
      if (names[i] == nullptr) continue;  // no control for the second and third route kinds
      // Option i uses control id kOptionControls[i], and its radio goes on grid row i, so skipped
      // options leave their rows empty.
      options_[static_cast<std::size_t>(i)] = radio(kOptionControls[static_cast<std::size_t>(i)], names[i]);
      layout->addWidget(options_[static_cast<std::size_t>(i)], i, 0);
      connect(options_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
              [this, i] { act([&] { model_.choose_option(i); }); });
    }
    label_ = add<QLabel>(kIdStationLabel, QString());
    station_ = add<QComboBox>(kIdStationBox);
    station_->setEditable(true);
    // The station entry takes at most two characters, and the validator allows only zero to two
    // digits, such as "", "7" or "07".
    station_->lineEdit()->setMaxLength(2);
    station_->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), station_));
    routes_ = add<QComboBox>(kIdRouteBox);
    routes_->setEditable(true);
    routes_->lineEdit()->setMaxLength(2);
    // As in the IpunitRouteDialog view, index i of the route box stands for route number i + 1.
    for (int r = 1; r <= kRoutesMost; ++r) routes_->addItem(QString::number(r), r);
    levels_ = button(kIdLevels, "Levels");
    via_cpu_ = button(kIdViaCpu, "Set...");
    via_unit_ = button(kIdViaUnit, "Set...");
    other_ = button(kIdOtherTask, "Other task...");
    help_ = button(kIdStationHelp, "Help");
    ok_ = button(kIdOk, "OK");
    auto* cancel = button(kIdCancel, "Cancel");
    layout->addWidget(label_, 0, 1);
    layout->addWidget(station_, 0, 2);
    layout->addWidget(routes_, 2, 1);
    layout->addWidget(levels_, 0, 3);
    layout->addWidget(via_cpu_, 5, 1);
    layout->addWidget(via_unit_, 6, 1);
    layout->addWidget(other_, 7, 0);
    layout->addWidget(ok_, 8, 0);
    layout->addWidget(cancel, 8, 1);
    layout->addWidget(help_, 8, 2);
    // Whether Help shows is decided once here, from the model; refresh does not change it.
    help_->setVisible(model.help_shown());
    connect(help_, &QPushButton::clicked, this, [this] { act([this] { model_.help(); }); });
    // textEdited fires only for typing, not for setEditText in refresh. The text goes to the model
    // directly, without act, so typing does not refresh the dialog or end it.
    connect(station_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.set_station_text(text.toStdString()); });
    // Also bypasses act. toInt gives 0 for an empty or non-numeric text, so clearing the box sets
    // route number 0, and typing "12" sets 12. currentTextChanged also fires on setCurrentIndex,
    // which refresh blocks.
    connect(routes_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { model_.set_route_number(text.toInt()); });
    connect(levels_, &QPushButton::clicked, this, [this] { act([this] { model_.show_levels(); }); });
    connect(via_cpu_, &QPushButton::clicked, this, [this] { act([this] { model_.via_cpu(); }); });
    connect(via_unit_, &QPushButton::clicked, this, [this] { act([this] { model_.via_unit(); }); });
    connect(other_, &QPushButton::clicked, this, [this] { act([this] { model_.take_other_task(); }); });
    connect(ok_, &QPushButton::clicked, this, [this] { act([this] { model_.ok(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { act([this] { model_.cancel(); }); });
    refresh();
  }
  void reject() override { act([this] { model_.cancel(); }); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // F1 opens help only when the model shows help; otherwise the key takes QDialog's usual
    // handling.
    if (e->key() == Qt::Key_F1 && model_.help_shown()) {
      act([this] { model_.help(); });
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void refresh() override {
    for (int i = 0; i < kOptionCount; ++i) {
      QRadioButton* option = options_[static_cast<std::size_t>(i)];
      if (option == nullptr) continue;
      const QSignalBlocker block(option);
      // Each radio is checked only when its index is the model's option. Blocking keeps the change
      // from reaching the model again.
      option->setChecked(model_.option() == i);
      option->setEnabled(model_.options_enabled());
    }
    label_->setText(to_qt(settings_string(model_.label_string())));
    const auto& items = model_.station_items();
    // With -1 no item is current. The edit text is set only after the refill, so the model's
    // station text is what ends up in the entry.
    fill(station_, items, -1);
    {
      const QSignalBlocker block(station_);
      station_->setEditText(QString::fromStdString(model_.station_text()));
    }
    station_->setEnabled(model_.options_enabled());
    {
      const QSignalBlocker block(routes_);
      // Maps route number n to index n - 1, as the route box is filled with 1 upward.
      routes_->setCurrentIndex(model_.route_number() - 1);
    }
    routes_->setEnabled(model_.route_box_enabled());
    levels_->setEnabled(model_.levels_enabled());
    via_cpu_->setEnabled(model_.via_cpu_enabled());
    via_unit_->setEnabled(model_.via_unit_enabled());
    other_->setEnabled(model_.options_enabled());
    ok_->setEnabled(model_.ok_enabled());
  }
  bool ended() const override { return model_.end_code().has_value(); }
  int end_code() const override { return *model_.end_code(); }

  StationDialog& model_;
  // Value-initialised to nullptr so that refresh can skip the options that got no radio button.
  std::array<QRadioButton*, kOptionCount> options_{};
  QLabel* label_;
  QComboBox* station_;
  QComboBox* routes_;
  QPushButton* levels_;
  QPushButton* via_cpu_;
  QPushButton* via_unit_;
  QPushButton* other_;
  QPushButton* help_;
  QPushButton* ok_;
};

// ---------------------------------------------------------------------------
// 172

class LevelView final : public RouteView {
 public:
  LevelView(LevelDialog& model, QWidget* parent) : RouteView(kLevelDialogId, parent), model_(model) {
    auto* read = button(kIdLevelRead, "Read");
    auto* clear = button(kIdLevelClear, "Clear");
    auto* close = button(kIdCancel, "Close");
    text_ = add<QLabel>(kIdLevelText, QString());
    text_->setWordWrap(true);
    // The description of the hierarchy read from the PLC: a field of some
    // lines that is there before anything was read.
    text_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Leaves room for about 48 average characters across and 5 lines down before any text is read.
    text_->setMinimumSize(text_->fontMetrics().averageCharWidth() * 48, text_->fontMetrics().lineSpacing() * 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the text field all the extra height when the dialog grows.
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    connect(read, &QPushButton::clicked, this, [this] { act([this] { model_.read(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { act([this] { model_.clear(); }); });
    connect(close, &QPushButton::clicked, this, [this] { act([this] { model_.close(); }); });
    refresh();
  }
  // Escape and the window's close button go to the model's close, like the Close button.
  void reject() override { act([this] { model_.close(); }); }

 private:
  void refresh() override { text_->setText(to_qt(model_.text())); }
  bool ended() const override { return model_.end_code().has_value(); }
  int end_code() const override { return *model_.end_code(); }

  LevelDialog& model_;
  QLabel* text_;
};

// ---------------------------------------------------------------------------
// 147: the cells of the levels, painted; keys and clicks go to the model.

class CellGrid final : public QWidget {
 public:
  // The grid is not a RouteView, so the hierarchy view passes its own act as a callback. Clicks
  // and keys on the grid then refresh the whole dialog and can end it.
  CellGrid(HierarchyDialog& model, std::function<void(const std::function<void()>&)> act, QWidget* parent)
      : QWidget(parent), model_(model), act_(std::move(act)) {
    setObjectName(name_of(kIdCellPicture));
    // Strong focus lets the grid take the keyboard by tab or by click, so the arrow and Enter keys
    // reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Room for the CPU column, every slot of a level and every level, plus 2 pixels so the last
    // borders are not cut.
    setMinimumSize(kLeft + kCellsPerLevel * kCell + 2, kTop + kLevelsMost * kRow + 2);
  }

  // Pixel layout of the grid: the cell pitch across and down, the width of the CPU column on the
  // left, and the height of the slot header on top.
  static constexpr int kCell = 48;
  static constexpr int kRow = 44;
  static constexpr int kLeft = 28;
  static constexpr int kTop = 20;

  // Each cell is 4 pixels narrower and 6 pixels shorter than its pitch, which leaves the gaps
  // between cells. For example, level 1, slot 2 starts at x = 28 + 2 * 48 = 124 and y = 20 + 44 =
  // 64, and is 44 by 38 pixels.
  QRect cell_rect(int level, int slot) const {
    return QRect(kLeft + slot * kCell, kTop + level * kRow, kCell - 4, kRow - 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    for (int slot = 0; slot < kCellsPerLevel; ++slot) {
      // Header boxes numbered from 1 above each slot column, matching the 1-based station
      // numbering.
      const QRect head(kLeft + slot * kCell, 0, kCell - 4, kTop - 4);
      p.fillRect(head, pal.button());
      p.drawRect(head.adjusted(0, 0, -1, -1));
      p.drawText(head, Qt::AlignCenter, QString::number(slot + 1));
    }
    for (int level = 0; level < kLevelsMost; ++level) {
      const QRect cpu(2, kTop + level * kRow, kLeft - 6, kRow - 6);
      p.fillRect(cpu, pal.button());
      p.drawRect(cpu.adjusted(0, 0, -1, -1));
      p.drawText(cpu, Qt::AlignCenter, "C\nP\nU");
      for (int slot = 0; slot < kCellsPerLevel; ++slot) {
        const QRect r = cell_rect(level, slot);
        CLinkCell& cell = model_.model().cell(level, slot);
        // Each paint writes the cell's on-screen rectangle back into the model's cell as left,
        // top, right and bottom. QRect's right() and bottom() are inclusive, one less than left +
        // width and top + height.
        cell.rect = {r.left(), r.top(), r.right(), r.bottom()};
        const bool cursor = level == model_.cursor_level() && slot == model_.cursor_slot();
        // An invalid cell is drawn as a blank button-coloured box, with no text, border or link
        // line.
        if (!model_.model().cell_valid(level, slot)) {
          p.fillRect(r, pal.button());
          continue;
        }
        p.fillRect(r, cursor ? pal.highlight() : pal.base());
        p.setPen(cursor ? pal.highlightedText().color() : pal.text().color());
        // The kind is shown as "H" for kUnitLink entries and "W/P" for any other kind, with the
        // entry's value on the line below.
        const QString kind = cell.entry.kind == kUnitLink ? "H" : "W/P";
        p.drawText(r, Qt::AlignCenter, kind + "\n" + QString::number(cell.entry.value));
        p.setPen(QPen(cell.edge == kEdgeSunken ? pal.dark().color() : pal.light().color(), 2));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        // The dotted focus frame is drawn only while the grid has focus, which is why focus
        // changes call update().
        if (cursor && hasFocus()) {
          p.setPen(QPen(pal.highlightedText().color(), 1, Qt::DotLine));
          p.drawRect(r.adjusted(2, 2, -3, -3));
        }
        p.setPen(pal.text().color());
        const int child = cell.child;
        // A cell's child is a slot index on the next level down. A red line joins the bottom
        // centre of this cell to the top centre of that child, and none is drawn from the last
        // level.
        if (child >= 0 && level + 1 < kLevelsMost) {
          p.setPen(QPen(Qt::red, 3));
          p.drawLine(r.center().x(), r.bottom(), cell_rect(level + 1, child).center().x(),
                     cell_rect(level + 1, child).top());
          p.setPen(pal.text().color());
        }
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Taking focus on a click lets the arrow keys go on from the clicked cell. Clicks that miss
    // every valid cell do nothing more.
    setFocus();
    if (const auto at = cell_at(e->position().toPoint())) act_([&] { model_.click_cell(at->first, at->second); });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (const auto at = cell_at(e->position().toPoint())) {
      act_([&] {
        model_.click_cell(at->first, at->second);
        // The cell opens only if the click actually moved the model's cursor onto it. If the model
        // refused the move, nothing opens.
        if (model_.cursor_level() == at->first && model_.cursor_slot() == at->second) model_.open_cell();
      });
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    std::optional<CellKey> key;
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: key = CellKey::enter; break;
      case Qt::Key_Space: key = CellKey::space; break;
      case Qt::Key_Left: key = CellKey::left; break;
      case Qt::Key_Right: key = CellKey::right; break;
      case Qt::Key_Up: key = CellKey::up; break;
      case Qt::Key_Down: key = CellKey::down; break;
      // Any other key goes to QWidget's handling, which passes it to the parent. That is how F1
      // reaches HierarchyView.
      default: QWidget::keyPressEvent(e); return;
    }
    act_([&] { model_.key(*key); });
  }
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  std::optional<std::pair<int, int>> cell_at(QPoint point) const {
    // Hit-testing covers levels 0 through level_count, capped at the last drawn level, and only
    // cells the model calls valid.
    const int last = std::min(model_.model().level_count(), kLevelsMost - 1);
    for (int level = 0; level <= last; ++level) {
      for (int slot = 0; slot < kCellsPerLevel; ++slot) {
        if (cell_rect(level, slot).contains(point) && model_.model().cell_valid(level, slot)) {
          return std::make_pair(level, slot);
        }
      }
    }
    return std::nullopt;
  }

  HierarchyDialog& model_;
  std::function<void(const std::function<void()>&)> act_;
};

class HierarchyView final : public RouteView {
 public:
  HierarchyView(HierarchyDialog& model, QWidget* parent)
      : RouteView(kHierarchyDialogId, parent), model_(model) {
    setWindowTitle(to_qt(model.title()));
    // The lambda reaches the protected act of this view on the grid's behalf.
    grid_ = new CellGrid(model, [this](const std::function<void()>& what) { act(what); }, this);
    group_ = add<QGroupBox>(kIdStationGroup, to_qt(control_text(kHierarchyDialogId, kIdStationGroup)));
    // The group keeps its room while hidden, so that the dialog does not
    // grow past the screen's edge when a cell is opened.
    QSizePolicy keep_room = group_->sizePolicy();
    // The group keeps its room while hidden, so that the dialog does not grow past the screen's
    // edge when a cell is opened.
    keep_room.setRetainSizeWhenHidden(true);
    group_->setSizePolicy(keep_room);
    auto* buttons = new QGridLayout(group_);
    buttons->setVerticalSpacing(0);
    for (int k = 1; k <= kStationButtons; ++k) {
      auto* b = new QRadioButton(QString::number(k), group_);
      b->setObjectName(name_of(kIdFirstStationButton - 1 + k));
      // Stations are laid out four to a row: station 6 goes to row 1, column 1. Its object name is
      // kIdFirstStationButton + 5, and the model receives the 1-based number 6.
      buttons->addWidget(b, (k - 1) / 4, (k - 1) % 4);
      stations_[static_cast<std::size_t>(k - 1)] = b;
      connect(b, &QRadioButton::clicked, this, [this, k] { act([&] { model_.select_station(k); }); });
    }
    confirm_ = button(kIdConfirm, "Confirm");
    next_ = button(kIdNext, "Next >>");
    auto* cancel = button(kIdCancel, "Cancel");
    auto* help = button(kIdHierarchyHelp, "Help");
    help->setVisible(model.help_shown());
    connect(help, &QPushButton::clicked, this, [this] { act([this] { model_.help(); }); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(help, 2, 3);
    // The grid and the station group span the first three columns. Help sits in a fourth column
    // beside Cancel.
    layout->addWidget(grid_, 0, 0, 1, 3);
    layout->addWidget(group_, 1, 0, 1, 3);
    layout->addWidget(confirm_, 2, 0);
    layout->addWidget(next_, 2, 1);
    layout->addWidget(cancel, 2, 2);
    connect(confirm_, &QPushButton::clicked, this, [this] { act([this] { model_.confirm(); }); });
    connect(next_, &QPushButton::clicked, this, [this] { act([this] { model_.next(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { act([this] { model_.cancel(); }); });
    refresh();
    // The grid takes the keyboard at the start, so the arrow keys move the cell cursor right away.
    grid_->setFocus();
  }
  void reject() override { act([this] { model_.cancel(); }); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_F1 && model_.help_shown()) {
      act([this] { model_.help(); });
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void refresh() override {
    // Read before setVisible changes it: true only on the refresh that first shows a hidden group.
    const bool appearing = model_.buttons_shown() && group_->isHidden();
    group_->setVisible(model_.buttons_shown());
    for (int k = 1; k <= kStationButtons; ++k) {
      QRadioButton* b = stations_[static_cast<std::size_t>(k - 1)];
      const QSignalBlocker block(b);
      b->setEnabled(model_.station_enabled(k));
      b->setChecked(model_.selected_station() == k);
    }
    // The chosen station takes the keyboard once the stations show.
    const int selected = model_.selected_station();
    // Focus moves to the chosen station only when the group appears, so later refreshes do not
    // take focus from the station the user is on. A selection outside 1 to kStationButtons moves
    // no focus.
    if (appearing && selected >= 1 && selected <= kStationButtons) {
      stations_[static_cast<std::size_t>(selected - 1)]->setFocus();
    }
    confirm_->setEnabled(model_.confirm_enabled());
    next_->setEnabled(model_.next_enabled());
    // The grid reads everything from the model when it paints, so it only needs a repaint.
    grid_->update();
  }
  bool ended() const override { return model_.end_code().has_value(); }
  int end_code() const override { return *model_.end_code(); }

  HierarchyDialog& model_;
  CellGrid* grid_;
  QGroupBox* group_;
  std::array<QRadioButton*, kStationButtons> stations_{};
  QPushButton* confirm_;
  QPushButton* next_;
};

}  // namespace

// The view keeps a reference to the dialog model, so the model must outlive the returned window.
// The caller owns the window, and the same holds for each make_ function below.
std::unique_ptr<QDialog> make_station_view(StationDialog& dialog, QWidget* parent) {
  return std::make_unique<StationView>(dialog, parent);
}
std::unique_ptr<QDialog> make_ipunit_route_view(IpunitRouteDialog& dialog, QWidget* parent) {
  return std::make_unique<IpunitRouteView>(dialog, parent);
}
std::unique_ptr<QDialog> make_hierarchy_view(HierarchyDialog& dialog, QWidget* parent) {
  return std::make_unique<HierarchyView>(dialog, parent);
}
std::unique_ptr<QDialog> make_level_view(LevelDialog& dialog, QWidget* parent) {
  return std::make_unique<LevelView>(dialog, parent);
}

}  // namespace commsetup
