#include "qt/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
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

namespace plccmd {
namespace {

QString display(const std::string& text) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text));
}

QString from_utf8(const char* text) { return QString::fromUtf8(text); }

QPushButton* button(QWidget* parent, int id, const char* caption) {
  auto* b = new QPushButton(from_utf8(caption), parent);
  b->setObjectName(QString::number(id));
  return b;
}

constexpr int kTreeId = 1015;
constexpr int kTaskTextId = 1016;
constexpr int kRouteTextId = 1017;
constexpr int kListId = 1000;
constexpr int kMessageId = 1011;
constexpr int kTaskTimerMs = 1000;

}  // namespace

void QtDialogUi::message(const std::string& title, const std::string& text) {
  QMessageBox::information(QApplication::activeWindow(), display(title), display(text));
}

int QtDialogUi::run_task_selection(TaskSelectionDialog& state) {
  QDialog dialog;
  dialog.setObjectName("131");
  dialog.setWindowTitle(from_utf8("ﾀｽｸ選択画面"));
  auto* tree = new QTreeWidget(&dialog);
  tree->setObjectName(QString::number(kTreeId));
  tree->setHeaderHidden(true);
  auto* box = new QGroupBox(from_utf8("<< 選択情報 >>"), &dialog);
  auto* task_text = new QLabel(&dialog);
  task_text->setObjectName(QString::number(kTaskTextId));
  auto* route_text = new QLabel(&dialog);
  route_text->setObjectName(QString::number(kRouteTextId));
  auto* form = new QVBoxLayout(box);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(new QLabel(from_utf8("ﾀｽｸ名"), box));
  row1->addWidget(task_text, 1);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(new QLabel(from_utf8("階層指定"), box));
  row2->addWidget(route_text, 1);
  form->addLayout(row1);
  form->addLayout(row2);
  auto* ok = button(&dialog, 1, "選択");
  auto* cancel = button(&dialog, 2, "ｷｬﾝｾﾙ");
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

  QTreeWidgetItem* root = nullptr;
  std::vector<QTreeWidgetItem*> items;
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
    timer.stop();
    if (state.tasks_changed()) {
      dialog.activateWindow();
      message(std::string(), command_string(kStrTasksChanged));
      state.fill();
      QSignalBlocker block(tree);
      show();
    }
    timer.start();
  });
  timer.start();
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int QtDialogUi::run_ether_tasks(EtherTaskDialog& state) {
  QDialog dialog;
  dialog.setObjectName("101");
  dialog.setWindowTitle(from_utf8("実行中TCP-IP一覧表示"));
  auto* list = new QTableWidget(static_cast<int>(state.rows().size()), EtherTaskDialog::kColumns,
                                &dialog);
  list->setObjectName(QString::number(kListId));
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setShowGrid(true);
  list->verticalHeader()->hide();
  QStringList titles;
  for (const auto& t : state.titles()) titles << display(t);
  list->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < EtherTaskDialog::kColumns; ++c) list->setColumnWidth(c, 100);
  for (std::size_t r = 0; r < state.rows().size(); ++r) {
    for (int c = 0; c < EtherTaskDialog::kColumns; ++c) {
      auto* item = new QTableWidgetItem(display(state.rows()[r][static_cast<std::size_t>(c)]));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      list->setItem(static_cast<int>(r), c, item);
    }
  }
  list->selectRow(0);
  list->setFocus();
  auto* ok = button(&dialog, 1, "選択");
  auto* cancel = button(&dialog, 2, "ｷｬﾝｾﾙ");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    if (state.accept(list->currentRow())) dialog.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int QtDialogUi::run_overwrite(WindowId, OverwriteDialog& state) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("132");
  dialog.setWindowTitle(display(state.title()));
  auto* text = new QLabel(display(state.message()), &dialog);
  text->setObjectName(QString::number(kMessageId));
  auto* question = new QLabel(from_utf8("ﾌｧｲﾙを上書きしますか?"), &dialog);
  // Esc and the window's close leave Cancel, as the button gives.
  int chosen = OverwriteDialog::kCancel;
  auto* buttons = new QHBoxLayout;
  for (const auto& [id, caption] :
       std::vector<std::pair<int, const char*>>{{OverwriteDialog::kButtonYes, "はい(&Y)"},
                                                {OverwriteDialog::kButtonAll, "全て上書き(&A)"},
                                                {OverwriteDialog::kButtonNo, "いいえ(&N)"},
                                                {OverwriteDialog::kButtonCancel, "ｷｬﾝｾﾙ"}}) {
    auto* b = button(&dialog, id, caption);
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
  if (!state.title().empty()) dialog.setWindowTitle(display(state.title()));
  auto* layout = new QVBoxLayout(&dialog);
  auto label = [&](int id) {
    auto* l = new QLabel(&dialog);
    l->setObjectName(QString::number(id));
    layout->addWidget(l);
    return l;
  };
  QLabel* task = label(1000);
  QLabel* type = label(1001);
  QLabel* port = label(1002);
  QLabel* baud = label(1003);
  QLabel* data = label(1004);
  QLabel* parity = label(1005);
  QLabel* stop = label(1006);
  auto* bar = new QProgressBar(&dialog);
  bar->setObjectName("1009");
  bar->setRange(0, state.range());
  layout->addWidget(bar);
  QLabel* message = label(1018);
  auto* cancel = button(&dialog, 2, "ｷｬﾝｾﾙ");
  layout->addWidget(cancel);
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
    if (step == ConnectionSearchDialog::kFound) {
      result = 1;
      QTimer::singleShot(kShownFoundMs, &dialog, &QDialog::accept);
    } else if (step == ConnectionSearchDialog::kEnded) {
      result = kEnded;
      dialog.done(QDialog::Accepted);
    } else {
      timer.start();
    }
  });
  timer.start();
  const int code = dialog.exec();
  timer.stop();
  return code == QDialog::Accepted ? result : kCancelled;
}

DialogUi* qt_dialog_ui() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtDialogUi ui;
  return &ui;
}

}  // namespace plccmd
