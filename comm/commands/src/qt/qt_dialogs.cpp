/*
 * Shows the command dialogs with Qt. Each run_ method builds a modal QDialog from the run's texts
 * and fills it from a state object. Clicks, selections or timer ticks go back to that state, and
 * exec()'s outcome becomes the int the caller expects. Widgets are named with their numeric
 * control ids. Text goes through display() on its way in and through utf8_to_cp932_lossy on its
 * way back to the state. qt_dialog_ui hands out the one shared instance only when a QApplication
 * exists.
 */
#include "qt/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "command_texts.h"
#include "platform/text.h"
#include "window_fit.h"

namespace plccmd {
namespace {

QString display(const std::string& text) {
  // Every text the state or the resources give passes through this conversion before Qt shows it.
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text));
}

// A control's text of the run's language.
QString text_of(int dialog, int control) { return display(dialog_text(dialog, control)); }

QPushButton* button(QWidget* parent, int dialog, int id) {
  auto* b = new QPushButton(text_of(dialog, id), parent);
  // The object name is the control id, so a control can be found by its number.
  b->setObjectName(QString::number(id));
  return b;
}

// A value the dialog shows: a sunken field, empty or not.
QLabel* value_field(QWidget* parent, int id) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::number(id));
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Wide enough for about 24 average characters, so a field keeps its size while empty.
  l->setMinimumWidth(l->fontMetrics().averageCharWidth() * 24);
  return l;
}


constexpr int kTreeId = 1015;
constexpr int kTaskTextId = 1016;
constexpr int kRouteTextId = 1017;
constexpr int kListId = 1000;
constexpr int kMessageId = 1011;
// The task list is checked for changes once a second.
constexpr int kTaskTimerMs = 1000;
constexpr int kColumnWidth = 100;
constexpr int kHeadingMargin = 8;

}  // namespace

void QtDialogUi::message(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Information, display(title), display(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  plcresources::fit_caption(&box);
  box.exec();
}

int QtDialogUi::run_task_selection(TaskSelectionDialog& state) {
  QDialog dialog;
  dialog.setObjectName("131");
  dialog.setWindowTitle(display(dialog_caption(kDialogTaskSelection)));
  plcresources::fit_caption(&dialog);
  auto* tree = new QTreeWidget(&dialog);
  tree->setObjectName(QString::number(kTreeId));
  tree->setHeaderHidden(true);
  // Negative control numbers pick the box caption (-1) and the row labels (-2, -3).
  auto* box = new QGroupBox(text_of(kDialogTaskSelection, -1), &dialog);
  auto* task_text = value_field(box, kTaskTextId);
  auto* route_text = value_field(box, kRouteTextId);
  auto* form = new QFormLayout(box);
  form->addRow(text_of(kDialogTaskSelection, -2), task_text);
  form->addRow(text_of(kDialogTaskSelection, -3), route_text);
  auto* ok = button(&dialog, kDialogTaskSelection, 1);
  auto* cancel = button(&dialog, kDialogTaskSelection, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(tree);
  layout->addWidget(box);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  tree->setFocus();

  QTreeWidgetItem* root = nullptr;
  std::vector<QTreeWidgetItem*> items;
  // Rebuilds the whole tree from the state. The children are added in the state's order, so
  // items[i] stands for the state's item i.
  auto show = [&] {
    tree->clear();
    items.clear();
    root = new QTreeWidgetItem(tree, QStringList(display(state.root())));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    for (const auto& item : state.items()) {
      items.push_back(new QTreeWidgetItem(root, QStringList(display(item.text))));
    }
    root->setExpanded(true);
    task_text->setText(display(state.chosen_text()));
    route_text->setText(display(state.route_text()));
  };
  show();
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &dialog,
                   [&](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     if (current == nullptr) return;
                     const std::string text =
                         platform::utf8_to_cp932_lossy(current->text(0).toStdString());
                     const int chosen = state.select(text);
                     // Picking the root reselects the last task. The blocker keeps this handler
                     // from running again for that change.
                     if (current == root && chosen >= 0) {
                       // The root is no choice: the last task chosen stays.
                       QSignalBlocker block(tree);
                       tree->setCurrentItem(items[static_cast<std::size_t>(chosen)]);
                     }
                     task_text->setText(display(state.chosen_text()));
                     route_text->setText(display(state.route_text()));
                   });
  QTimer timer;
  timer.setInterval(kTaskTimerMs);
  QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
    // The timer stops while the message box is open, so no tick can stack up on a modal message.
    timer.stop();
    if (state.tasks_changed()) {
      dialog.activateWindow();
      message(std::string(), command_string(kStrTasksChanged));
      state.fill();
      // Signals are blocked while the tree is rebuilt, so clearing and refilling it does not
      // change the state's choice.
      QSignalBlocker block(tree);
      show();
    }
    timer.start();
  });
  timer.start();
  // OK gives 1, and Cancel, Esc or closing gives 0.
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int QtDialogUi::run_ether_tasks(EtherTaskDialog& state) {
  QDialog dialog;
  dialog.setObjectName("101");
  dialog.setWindowTitle(display(dialog_caption(kDialogEtherTasks)));
  plcresources::fit_caption(&dialog);
  auto* list = new QTableWidget(static_cast<int>(state.rows().size()), EtherTaskDialog::kColumns,
                                &dialog);
  list->setObjectName(QString::number(kListId));
  // One whole row at a time, read only.
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->verticalHeader()->hide();
  QStringList titles;
  for (const auto& t : state.titles()) titles << display(t);
  list->setHorizontalHeaderLabels(titles);
  for (std::size_t r = 0; r < state.rows().size(); ++r) {
    for (int c = 0; c < EtherTaskDialog::kColumns; ++c) {
      auto* item = new QTableWidgetItem(display(state.rows()[r][static_cast<std::size_t>(c)]));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      list->setItem(static_cast<int>(r), c, item);
    }
  }
  plcresources::fit_columns(list, kHeadingMargin, kColumnWidth);
  // The first row is selected so that currentRow is valid even without a click; with no rows it
  // stays -1.
  list->selectRow(0);
  list->setFocus();
  auto* ok = button(&dialog, kDialogEtherTasks, 1);
  auto* cancel = button(&dialog, kDialogEtherTasks, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // The dialog closes only when the state accepts the row; otherwise it stays open.
    if (state.accept(list->currentRow())) dialog.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int QtDialogUi::run_overwrite(WindowId, OverwriteDialog& state) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("132");
  dialog.setWindowTitle(display(state.title()));
  plcresources::fit_caption(&dialog);
  auto* text = new QLabel(display(state.message()), &dialog);
  text->setObjectName(QString::number(kMessageId));
  auto* question = new QLabel(text_of(kDialogOverwrite, -1), &dialog);
  // Esc and the window's close leave Cancel, as the button gives.
  int chosen = OverwriteDialog::kCancel;
  auto* buttons = new QHBoxLayout;
  for (const int id : {OverwriteDialog::kButtonYes, OverwriteDialog::kButtonAll, OverwriteDialog::kButtonNo,
                       OverwriteDialog::kButtonCancel}) {
    auto* b = button(&dialog, kDialogOverwrite, id);
    // Each button's answer is captured by value, while `chosen` is shared by reference with every
    // button.
    const int answer = OverwriteDialog::answer_of(id);
    QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &chosen, answer] {
      chosen = answer;
      dialog.accept();
    });
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addWidget(question);
  layout->addLayout(buttons);
  return dialog.exec() == QDialog::Accepted ? chosen : OverwriteDialog::kCancel;
}

int QtDialogUi::run_search(ConnectionSearchDialog& state) {
  constexpr int kStepMs = 100;
  constexpr int kShownFoundMs = 2000;
  constexpr int kEnded = -1;
  constexpr int kCancelled = 2;
  QDialog dialog;
  dialog.setObjectName("129");
  dialog.setWindowTitle(display(state.title().empty() ? dialog_caption(kDialogSearch) : state.title()));
  plcresources::fit_caption(&dialog);
  auto* values = new QFormLayout;
  // The caption number counts down from -1, so the seven rows get labels -1 to -7 and ids 1000 to
  // 1006.
  int caption = -1;
  auto field = [&](int id) {
    QLabel* l = value_field(&dialog, id);
    values->addRow(text_of(kDialogSearch, caption--), l);
    return l;
  };
  QLabel* task = field(1000);
  QLabel* type = field(1001);
  QLabel* port = field(1002);
  QLabel* baud = field(1003);
  QLabel* data = field(1004);
  QLabel* parity = field(1005);
  QLabel* stop = field(1006);
  auto* bar = new QProgressBar(&dialog);
  bar->setObjectName("1009");
  bar->setRange(0, state.range());
  auto* message = new QLabel(&dialog);
  message->setObjectName("1018");
  message->setWordWrap(true);
  auto* cancel = button(&dialog, kDialogSearch, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(values);
  layout->addWidget(bar);
  layout->addWidget(message);
  layout->addLayout(buttons);
  cancel->setFocus();
  // Stays at the cancel value unless a step finds or ends the search.
  int result = kCancelled;
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto show = [&] {
    task->setText(display(state.task_name()));
    type->setText(display(state.type_text()));
    port->setText(display(state.port_text()));
    baud->setText(display(state.baud_text()));
    data->setText(display(state.data_text()));
    parity->setText(display(state.parity_text()));
    stop->setText(display(state.stop_text()));
    message->setText(display(state.message()));
    bar->setValue(state.position());
  };
  show();
  QTimer timer;
  timer.setInterval(kStepMs);
  QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
    // No step starts while one runs.
    timer.stop();
    const auto step = state.step();
    show();
    // Found: result 1, and the dialog keeps the result on screen for two seconds before closing. A
    // Cancel click in that time still returns 2.
    if (step == ConnectionSearchDialog::kFound) {
      result = 1;
      QTimer::singleShot(kShownFoundMs, &dialog, &QDialog::accept);
    } else if (step == ConnectionSearchDialog::kEnded) {
      result = kEnded;
      // Ended: -1, and the dialog closes at once.
      dialog.done(QDialog::Accepted);
    } else {
      // The timer restarts only when the step neither found nor ended, so the next step waits 100
      // ms.
      timer.start();
    }
  });
  timer.start();
  const int code = dialog.exec();
  // Stopped after exec so no step runs once the dialog has closed.
  timer.stop();
  // A rejected dialog returns 2 whatever result already holds.
  return code == QDialog::Accepted ? result : kCancelled;
}

DialogUi* qt_dialog_ui() {
  // Without a QApplication, for example with only a QCoreApplication, there are no dialogs and
  // null is returned.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtDialogUi ui;
  return &ui;
}

}  // namespace plccmd
