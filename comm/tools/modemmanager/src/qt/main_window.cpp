/*
 * Qt view over ManagerForm: it builds the form's widgets, menu and tool bar, hands each user
 * action to the model, and then redraws every widget from the model through show_form. It also
 * serves as the model's FormHost, running its dialogs, window changes, help and the blocking work
 * of a call. Each widget's object name is its control id, which show_form reads back to ask the
 * model whether the widget is enabled. Text in the prefix and initial-command edits reaches the
 * model only through editingFinished or commit_edits, so actions that switch port or run a command
 * commit first. Printing draws the lines that print_layout produces.
 */
#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <thread>

#include "print/print_layout.h"
#include "qt/destination_table.h"
#include "qt/dialog_font.h"
#include "qt/dialog_views.h"
#include "qt/display_text.h"
#include "qt/text_limits.h"
#include "port/dial_text.h"
#include "registry/column_widths.h"
#include "texts/manager_texts.h"
#include "window_fit.h"

namespace modemmanager {
namespace {

// The number of rows that build_form sizes the status list's minimum height for, each row counted
// at line spacing plus 4.
constexpr int kStatusRowsShown = 5;

using modem_qt::control_name;
using modem_qt::label_text;
using modem_qt::to_qt;

// The left x, in printer device pixels, of every line that is not right-aligned.
constexpr int kLeftMargin = 120;

// The printable height in lines of the text font.
int lines_on_page(QPrinter& printer) {
  // Metrics made against the printer give line spacing at the printer's resolution, in the same
  // units as paintRectPixels.
  const QFontMetrics metrics(QApplication::font(), &printer);
  const int height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  // The max guards against dividing by a zero line spacing.
  return height / std::max(1, metrics.lineSpacing());
}

QString form_label(int id) { return label_text(texts().label(kFormId, id)); }

// Dialog 145: the hang-up's message and, after 300 s, the force button.
class HangUpView final : public QDialog {
 public:
  // The view registers itself as the model's change handler, so every model change redraws it; the
  // destructor clears the handler so the model never calls into a destroyed view.
  HangUpView(HangUpDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(control_name(kHangUpDialogId));
    setWindowTitle(label_text(texts().caption(kHangUpDialogId)));
    plcresources::fit_caption(this);
    message_ = new QLabel(this);
    message_->setObjectName(control_name(kHangUpMessage));
    force_ = new QPushButton(label_text(texts().label(kHangUpDialogId, kHangUpForce)), this);
    force_->setObjectName(control_name(kHangUpForce));
    connect(force_, &QPushButton::clicked, this, [this] { model_.press_force(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(force_, 0, Qt::AlignHCenter);
    modem_qt::apply_dialog_font(this, false);
    model_.set_change_handler([this] { show_model(); });
  }
  ~HangUpView() override { model_.set_change_handler({}); }

  // repaint draws the message at once instead of waiting for the event loop. Once the model has an
  // end code, done(0) ends the exec in run_hang_up_dialog.
  void show_model() {
    message_->setText(to_qt(model_.message()));
    force_->setVisible(model_.force_shown());
    force_->setEnabled(model_.force_shown());
    message_->repaint();
    if (model_.end_code()) done(0);
  }

 protected:
  // Only the hang-up ends it.
  void reject() override {}
  // With both reject and close ignored, Escape and the close box leave the dialog open until the
  // model ends it.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

 private:
  HangUpDialog& model_;
  QLabel* message_;
  QPushButton* force_;
};

}  // namespace

MainWindow::MainWindow(const AppState& app, modem::Prompts& prompts, modem::Timers& timers)
    : form_(app, prompts, timers, *this), prompts_(prompts) {
  setObjectName("modemmanager");
  // The default opener ignores the context and opens the file with the desktop's handler; an empty
  // path does nothing.
  help_opener_ = [](const std::filesystem::path& file, int) {
    if (!file.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  };
  modem_qt::set_dialog_language(app.language);
  build_form();
  build_menus();
  modem_qt::apply_dialog_font(centralWidget(), true,
                              {kPortList, kPrefixEdit, kInitialCommandEdit, kPlcTimeoutList,
                               kLineTimeoutList, kDestinationList, kStatusList});
  setWindowTitle(to_qt(text(kStrProgramTitle)));
}

// The form is ended first. Then the table's current column widths are written, so the next
// build_form reads them back.
MainWindow::~MainWindow() {
  form_.end();
  if (table_ != nullptr) modem::write_column_widths(table_->widths());
}

// When the model cannot open, nothing is shown and the caller gets false.
bool MainWindow::start() {
  if (!form_.open()) return false;
  show_form();
  return true;
}

void MainWindow::build_form() {
  auto* form = new QWidget(this);
  form->setObjectName(control_name(kFormId));
  auto* grid = new QGridLayout;

  ports_ = new QComboBox(form);
  ports_->setObjectName(control_name(kPortList));
  // Item data holds the port number, not the row index. Edits are committed before choose_port so
  // that text typed for the old port reaches the old port and not the new one.
  connect(ports_, &QComboBox::activated, this, [this](int index) {
    commit_edits();
    form_.choose_port(ports_->itemData(index).toInt());
    show_form();
  });
  grid->addWidget(new QLabel(form_label(-1), form), 0, 0);
  grid->addWidget(ports_, 0, 1);

  auto* modes = new QGroupBox(form_label(-2), form);
  auto* mode_layout = new QHBoxLayout(modes);
  dial_modes_ = new QButtonGroup(this);
  // Button ids are the positions 0, 1 and 2 in this order. choose_dial_mode receives them, and
  // show_form passes them back through button(form_.dial_mode()).
  int mode = 0;
  for (int id : {kDialPulseRadio, kDialToneRadio, kDialOtherRadio}) {
    auto* radio = new QRadioButton(form_label(id), modes);
    radio->setObjectName(control_name(id));
    dial_modes_->addButton(radio, mode++);
    mode_layout->addWidget(radio);
  }
  prefix_ = new QLineEdit(modes);
  prefix_->setObjectName(control_name(kPrefixEdit));
  modem_qt::limit_edit(prefix_, modem::kDialPrefixChars);
  mode_layout->addWidget(prefix_);
  connect(dial_modes_, &QButtonGroup::idClicked, this, [this](int m) {
    commit_edits();
    form_.choose_dial_mode(m);
    show_form();
  });
  connect(prefix_, &QLineEdit::editingFinished, this,
          [this] { form_.leave_prefix(modem_qt::from_qt(prefix_->text())); });
  grid->addWidget(modes, 1, 0, 1, 4);

  initial_command_ = new QLineEdit(form);
  initial_command_->setObjectName(control_name(kInitialCommandEdit));
  modem_qt::limit_edit(initial_command_, modem::kInitialCommandChars);
  connect(initial_command_, &QLineEdit::editingFinished, this,
          [this] { form_.leave_initial_command(modem_qt::from_qt(initial_command_->text())); });
  default_command_ = new QPushButton(form_label(kDefaultCommandButton), form);
  default_command_->setObjectName(control_name(kDefaultCommandButton));
  connect(default_command_, &QPushButton::clicked, this, [this] {
    form_.put_default_command();
    show_form();
  });
  grid->addWidget(new QLabel(form_label(-3), form), 2, 0);
  grid->addWidget(initial_command_, 2, 1, 1, 2);
  grid->addWidget(default_command_, 2, 3);

  plc_timeout_ = new QComboBox(form);
  plc_timeout_->setObjectName(control_name(kPlcTimeoutList));
  // The activated index goes to the model unchanged, and show_form sets the index from
  // plc_timeout_position, so the item order has to follow plc_timeout_values.
  for (int v : modem::plc_timeout_values()) plc_timeout_->addItem(QString::number(v));
  connect(plc_timeout_, &QComboBox::activated, this, [this](int i) { form_.choose_plc_timeout(i); });
  line_timeout_ = new QComboBox(form);
  line_timeout_->setObjectName(control_name(kLineTimeoutList));
  for (int v : modem::line_timeout_values()) line_timeout_->addItem(QString::number(v));
  connect(line_timeout_, &QComboBox::activated, this, [this](int i) { form_.choose_line_timeout(i); });
  grid->addWidget(new QLabel(form_label(-4), form), 3, 0);
  grid->addWidget(plc_timeout_, 3, 1);
  grid->addWidget(new QLabel(form_label(-5), form), 3, 2);
  grid->addWidget(new QLabel(form_label(-6), form), 4, 0);
  grid->addWidget(line_timeout_, 4, 1);
  grid->addWidget(new QLabel(form_label(-5), form), 4, 2);

  table_ = new modem_qt::DestinationTable(
      {to_qt(text(kStrColumnTitle)), to_qt(text(kStrColumnNumber)), to_qt(text(kStrColumnProperties))},
      modem::read_column_widths(modem::kManagerColumnWidths), form);
  table_->setObjectName(control_name(kDestinationList));
  table_->on_sort([this](modem::ListColumn column) {
    form_.sort_by(column);
    show_form();
  });
  // A single click only moves the model's selection and does not redraw.
  table_->on_row_chosen([this](int row) { form_.select_row(row); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    form_.select_row(row);
    form_.edit_selected();
    show_form();
  });
  // Enter on the table is caught in eventFilter to edit the selected row.
  table_->installEventFilter(this);

  add_ = new QPushButton(form_label(kAddButton), form);
  add_->setObjectName(control_name(kAddButton));
  connect(add_, &QPushButton::clicked, this, [this] {
    commit_edits();
    form_.add();
    show_form();
  });
  delete_ = new QPushButton(form_label(kDeleteButton), form);
  delete_->setObjectName(control_name(kDeleteButton));
  connect(delete_, &QPushButton::clicked, this, [this] {
    form_.delete_selected();
    show_form();
  });
  status_ = new QListWidget(form);
  status_->setObjectName(control_name(kStatusList));
  // The steps of a call, four of them at least in view.
  status_->setMinimumHeight(kStatusRowsShown * (status_->fontMetrics().lineSpacing() + 4) +
                            2 * status_->frameWidth());

  auto* list_box = new QGroupBox(form_label(-7), form);
  auto* list_layout = new QVBoxLayout(list_box);
  list_layout->addWidget(table_);
  auto* list_buttons = new QHBoxLayout;
  list_buttons->addStretch();
  list_buttons->addWidget(add_);
  list_buttons->addWidget(delete_);
  list_layout->addLayout(list_buttons);
  auto* status_box = new QGroupBox(form_label(-8), form);
  auto* status_layout = new QVBoxLayout(status_box);
  status_layout->addWidget(status_);

  auto* layout = new QVBoxLayout(form);
  layout->addLayout(grid);
  layout->addWidget(list_box, 1);
  layout->addWidget(status_box);
  setCentralWidget(form);
}

void MainWindow::build_menus() {
  // Each action is named by its id, stored in actions_ for show_form to enable, and runs
  // run_command. A two-line prompt gives its first line as the status tip and its second line as
  // the tool tip.
  auto action = [this](int id, const QKeySequence& keys = {}) {
    auto* a = new QAction(label_text(texts().label(kMenuId, id)), this);
    a->setObjectName(control_name(id));
    if (!keys.isEmpty()) a->setShortcut(keys);
    const std::string prompt = texts().string(id);
    if (!prompt.empty()) {
      const QString both = to_qt(prompt);
      a->setStatusTip(both.section('\n', 0, 0));
      a->setToolTip(both.section('\n', 1, 1));
    }
    connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
    actions_[id] = a;
    return a;
  };
  QMenu* file = menuBar()->addMenu(label_text(texts().label(kMenuId, -1)));
  file->addAction(action(kCmdSave, QKeySequence(Qt::CTRL | Qt::Key_S)));
  file->addAction(action(kCmdInitialise));
  file->addSeparator();
  file->addAction(action(kCmdPrint, QKeySequence(Qt::CTRL | Qt::Key_P)));
  file->addAction(action(kCmdPreview));
  file->addAction(action(kCmdPrintSetup));
  file->addSeparator();
  file->addAction(action(kCmdExit));
  QMenu* line = menuBar()->addMenu(label_text(texts().label(kMenuId, -2)));
  line->addAction(action(kCmdConnect));
  line->addAction(action(kCmdDisconnect));

  auto* bar = addToolBar(to_qt(text(kStrToolbar)));
  // run_command finds the tool bar by this object name to show or hide it, so the two names have
  // to match.
  bar->setObjectName("128");
  for (int id : {kCmdSave, kCmdConnect, kCmdDisconnect, kCmdPrint, kCmdAbout}) {
    // About has no menu yet at this point, so it is created here just before the tool bar takes
    // it; the Help menu later reuses the same action from actions_.
    if (id == kCmdAbout) action(kCmdAbout);
    bar->addAction(actions_[id]);
  }
  QMenu* view = menuBar()->addMenu(label_text(texts().label(kMenuId, -3)));
  QAction* toolbar = action(kCmdToolbar);
  toolbar->setCheckable(true);
  toolbar->setChecked(true);
  view->addAction(toolbar);
  QAction* status_bar = action(kCmdStatusBar);
  status_bar->setCheckable(true);
  status_bar->setChecked(true);
  view->addAction(status_bar);
  QMenu* help = menuBar()->addMenu(label_text(texts().label(kMenuId, -4)));
  help->addAction(action(kCmdHelp));
  help->addAction(actions_[kCmdAbout]);
  // Calling statusBar creates the bar, which then shows the actions' status tips.
  statusBar();
}

// Printing, page setup, exit, About and the two view toggles are handled here; any other id
// commits the edits and goes to the model. Every path ends in show_form, so the enabled commands
// are updated after each command.
void MainWindow::run_command(int id) {
  switch (id) {
    case kCmdPrint: print(); break;
    case kCmdPreview: preview(); break;
    case kCmdPrintSetup: {
      QPageSetupDialog setup(&printer_, this);
      setup.setObjectName(QStringLiteral("PageSetup"));
      setup.exec();
      break;
    }
    case kCmdExit: close(); break;
    case kCmdAbout: about(); break;
    case kCmdToolbar:
      if (auto* bar = findChild<QToolBar*>("128")) bar->setVisible(actions_[id]->isChecked());
      break;
    case kCmdStatusBar: statusBar()->setVisible(actions_[id]->isChecked()); break;
    default:
      commit_edits();
      form_.command(id);
      break;
  }
  show_form();
}

// Both edits are pushed each time, whether or not they changed.
void MainWindow::commit_edits() {
  form_.leave_prefix(modem_qt::from_qt(prefix_->text()));
  form_.leave_initial_command(modem_qt::from_qt(initial_command_->text()));
}

void MainWindow::show_form() {
  // The port list is rebuilt on every redraw; findData gives -1 when the current port is not
  // listed, which leaves no item selected.
  ports_->clear();
  for (int n : form_.usable_ports()) ports_->addItem(QStringLiteral("COM%1").arg(n), n);
  ports_->setCurrentIndex(ports_->findData(form_.current_port()));
  ports_->setEnabled(form_.control_enabled(kPortList));

  // A dial mode with no button leaves the radios as they were.
  if (QAbstractButton* radio = dial_modes_->button(form_.dial_mode())) radio->setChecked(true);
  prefix_->setText(to_qt(form_.prefix_text()));
  const modem::ModemPortSettings& port = form_.port(form_.current_port());
  initial_command_->setText(to_qt(port.initial_command));
  plc_timeout_->setCurrentIndex(form_.plc_timeout_position());
  line_timeout_->setCurrentIndex(form_.line_timeout_position());
  for (QAbstractButton* radio : dial_modes_->buttons()) {
    // The radio's object name is its control id, set in build_form.
    radio->setEnabled(form_.control_enabled(radio->objectName().toInt()));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{prefix_, initial_command_, default_command_,
                                                    plc_timeout_, line_timeout_, add_, delete_}) {
    w->setEnabled(form_.control_enabled(w->objectName().toInt()));
  }
  // The table is refilled from the model's list on every redraw.
  table_->show_list(form_.list(), form_.take_scroll_top());
  table_->setEnabled(form_.control_enabled(kDestinationList));

  status_->clear();
  for (const std::string& line : form_.status_lines()) status_->addItem(to_qt(line));
  // The newest status line is made the current row.
  if (status_->count() > 0) status_->setCurrentRow(status_->count() - 1);

  for (auto& [id, a] : actions_) a->setEnabled(form_.command_enabled(id));
  setWindowTitle(to_qt(form_.title()));
}

// Return or Enter on a non-empty table edits the selected row, and returning true keeps the table
// from handling the key. On an empty table the key goes on to the default handling.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && table_->rowCount() > 0) {
      form_.edit_selected();
      show_form();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Edits are committed first so that text still in the edits counts as a change in the save
  // question. query_close gets printing_; a refused close keeps the window and redraws it.
  commit_edits();
  if (form_.query_close(printing_)) {
    event->accept();
  } else {
    event->ignore();
    show_form();
  }
}

// --- FormHost.

void MainWindow::run_entry_dialog(modem::DestinationEntryDialog& dialog) {
  modem_qt::run_entry_dialog(dialog, texts(), this);
}

void MainWindow::run_confirm_dialog(modem::ConnectConfirmDialog& dialog) {
  modem_qt::run_confirm_dialog(dialog, texts(), this);
}

// The model opens before the view first shows it; if the model already has an end code, show_model
// calls done and exec is skipped.
void MainWindow::run_hang_up_dialog(HangUpDialog& dialog) {
  HangUpView view(dialog, this);
  dialog.open();
  view.show_model();
  if (!dialog.end_code()) view.exec();
}

void MainWindow::set_title(const std::string& title) { setWindowTitle(to_qt(title)); }
void MainWindow::minimise() { showMinimized(); }
void MainWindow::restore() { showNormal(); }

void MainWindow::refresh() {
  show_form();
  status_->repaint();
}

void MainWindow::focus_port_list() { ports_->setFocus(); }

int MainWindow::while_painting(const std::function<int()>& work) {
  // The call waits on its own thread while this one paints, answers the
  // manager and runs the timers; what the user does waits for its end.
  QEventLoop waiting;
  int result = 0;
  // result and waiting are captured by reference and stay valid because join comes before return.
  // The quit is queued to waiting, so it runs on this thread; if work ends before exec starts, the
  // queued call waits and ends the loop as soon as the loop runs.
  std::thread call([&] {
    result = work();
    QMetaObject::invokeMethod(&waiting, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
  });
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
  call.join();
  return result;
}

void MainWindow::open_help(const std::filesystem::path& file, int context) {
  if (help_opener_) help_opener_(file, context);
}

// --- Printing.

int MainWindow::print_to(QPrinter& printer) {
  // The line count measured here is returned even when no page is drawn; zero pages, or a painter
  // that cannot begin, draw nothing.
  const int lines = lines_on_page(printer);
  const int pages = page_count(lines, form_.destination_count());
  QPainter painter;
  if (pages == 0 || !painter.begin(&printer)) return lines;
  painter.setFont(QApplication::font());
  const QFontMetrics metrics(QApplication::font(), &printer);
  const QRect page = painter.viewport();
  const int line_height = std::max(1, metrics.lineSpacing());
  const PrintSource source{&form_.port_book(), &form_.list()};
  printing_ = true;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) printer.newPage();
    for (const PrintLine& line : page_lines(p, lines, source)) {
      const QString text = to_qt(line.text);
      const int y = line.line * line_height + metrics.ascent();
      int x = kLeftMargin;
      if (line.right_aligned) {
        // The last character one character's width from the right edge.
        x = page.width() - metrics.horizontalAdvance(QLatin1Char('W')) -
            metrics.horizontalAdvance(text);
      }
      painter.drawText(x, y, text);
    }
  }
  printing_ = false;
  painter.end();
  return lines;
}

void MainWindow::print() {
  QPrintDialog dialog(&printer_, this);
  // The dialog's page range comes from the same page_count that print_to uses, with an upper bound
  // of at least 1.
  dialog.setMinMax(1, std::max(1, page_count(lines_on_page(printer_), form_.destination_count())));
  if (dialog.exec() == QDialog::Accepted) print_to(printer_);
}

void MainWindow::preview() {
  QPrintPreviewDialog dialog(&printer_, this);
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  // The preview calls print_to each time it needs its pages drawn.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { print_to(*p); });
  // printing_ stays set while the preview is open, and the window title is put back after the
  // preview closes.
  printing_ = true;
  dialog.exec();
  printing_ = false;
  setWindowTitle(to_qt(text(kStrProgramTitle)));
}

void MainWindow::about() {
  // A plain dialog with the program title, kProgramVersion and an OK button named "1".
  QDialog box(this);
  box.setObjectName(control_name(kAboutDialogId));
  box.setWindowTitle(label_text(texts().caption(kAboutDialogId)));
  plcresources::fit_caption(&box);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(to_qt(text(kStrProgramTitle)) + QStringLiteral("  ") +
                                   QString::fromLatin1(kProgramVersion),
                               &box));
  auto* ok = new QPushButton(label_text(texts().label(kAboutDialogId, 1)), &box);
  ok->setObjectName("1");
  connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  box.exec();
}

}  // namespace modemmanager
