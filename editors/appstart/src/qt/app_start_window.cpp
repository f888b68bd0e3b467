/*
 * The main window of the application-start editor. A QTreeWidget lists every entry of the document
 * held by an AppStartList, next to a Details button, menus, a toolbar, CSV export and printing.
 * The list object applies the editing rules (clicks, saving, the exit path), and the window
 * mirrors its state: show_row rewrites one item from the document and the list after each change.
 * The tree has no rows until start reports running. closeEvent accepts a close only after
 * close_now or when the list's exit_path agrees.
 */
#include "qt/app_start_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "print/print_layout.h"
#include "qt/entry_dialog.h"
#include "window_fit.h"

namespace appstart {

using editorshared::to_qt;

namespace {

QString text(int id) { return to_qt(app_string(id)); }

}  // namespace

AppStartWindow::AppStartWindow(AppStartList& list, editorshared::Prompts& prompts,
                               editorshared::Neighbours& neighbours)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      list_(list),
      prompts_(prompts),
      neighbours_(neighbours) {
  // Numeric object names give each widget a fixed name for describe() in the window tests'
  // findings.
  setObjectName("128");
  setWindowTitle(text(strings::kTitle));
  plcresources::open_at_top_left(this);

  auto* form = new QWidget(this);
  form->setObjectName("101");
  auto* layout = new QVBoxLayout(form);
  tree_ = new QTreeWidget(form);
  tree_->setObjectName("1018");
  tree_->setRootIsDecorated(false);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // No columns yet; fill_list sets the header, whose column count depends on VOLKA.
  tree_->setColumnCount(0);
  // The window filters the tree's keys: Return and Enter open the details dialog, and Space is
  // swallowed.
  tree_->installEventFilter(this);
  layout->addWidget(tree_);
  auto* details = new QPushButton(text(strings::kDetailsCaption), form);
  details->setObjectName("1020");
  layout->addWidget(details, 0, Qt::AlignRight);
  setCentralWidget(form);

  connect(details, &QPushButton::clicked, this, [this] { open_details(); });
  connect(tree_, &QTreeWidget::itemClicked, this, &AppStartWindow::clicked);
  connect(tree_, &QTreeWidget::itemChanged, this, &AppStartWindow::item_changed);

  // export_csv calls this member; it returns nullopt when the dialog is cancelled or nothing is
  // selected.
  choose_csv_file = [this](const std::string& start) -> std::optional<std::string> {
    QFileDialog chooser(this, tr("Save as..."), QString::fromStdString(start),
                        tr("CSV files(*.CSV);;all files(*.*)"));
    chooser.setObjectName(QStringLiteral("ExportAs"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    plcresources::fit_file_dialog(&chooser);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    return chooser.selectedFiles().front().toStdString();
  };
  build_actions();
  statusBar()->setObjectName("59393");
}

void AppStartWindow::build_actions() {
  struct Command {
    const char* id;
    QString text;
    QKeySequence keys;
    std::function<void()> run;
  };
  QMenu* file = menuBar()->addMenu(tr("File(&F)"));
  QMenu* view = menuBar()->addMenu(tr("View(&V)"));
  QMenu* help = menuBar()->addMenu(tr("Help(&H)"));
  menuBar()->setObjectName("128");
  auto add = [this](QMenu* menu, const char* id, const QString& caption, QKeySequence keys,
                    std::function<void()> run) {
    auto* action = menu->addAction(caption);
    action->setObjectName(id);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  // After list_.save(), every row is redrawn from the document and the list's box states.
  auto* save = add(file, "57603", tr("Save(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    list_.save();
    for (int row = 0; row < tree_->topLevelItemCount(); ++row) show_row(row);
  });
  add(file, "32773", tr("Expor&t..."), {}, [this] { export_csv(); });
  file->addSeparator();
  // The printer is created once and shared by printing, preview and page setup, so settings made
  // in one carry to the others.
  auto* print_action = add(file, "57607", tr("Print(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("Print"));
    if (dialog.exec() == QDialog::Accepted) print(printer());
  });
  add(file, "57609", tr("Print Preview(&V)"), {}, [this] {
    QPrintPreviewDialog preview(&printer(), this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // The preview calls print for each repaint, passing the printer it paints on.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { print(*printer); });
    preview.exec();
  });
  add(file, "57606", tr("Print Setup(&R)..."), {}, [this] {
    QPageSetupDialog setup(&printer(), this);
    setup.setObjectName(QStringLiteral("PageSetup"));
    setup.exec();
  });
  file->addSeparator();
  add(file, "32774", tr("Save and Exit(&A)..."), {}, [this] {
    // Closes only when save_and_exit succeeds; close_now sets closing_, so closeEvent accepts
    // without asking the list again.
    if (list_.save_and_exit()) close_now();
  });
  // A plain close goes through closeEvent, which may refuse it.
  add(file, "57665", tr("Exit(&X)"), {}, [this] { close(); });

  QToolBar* toolbar = addToolBar(tr("Toolbar"));
  toolbar->setObjectName("toolbar128");
  // The action's own slot does nothing; its toggled signal drives the toolbar's visibility.
  auto* toolbar_action = add(view, "59392", tr("Toolbar(&T)"), {}, [] {});
  toolbar_action->setCheckable(true);
  toolbar_action->setChecked(true);
  connect(toolbar_action, &QAction::toggled, toolbar, &QToolBar::setVisible);
  auto* status_action = add(view, "59393", tr("Status Bar(&S)"), {}, [] {});
  status_action->setCheckable(true);
  status_action->setChecked(true);
  connect(status_action, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

  add(help, "32771", tr("Find Topic(&H)"), {}, [this] { neighbours_.help(kHelpContext); });
  auto* version = add(help, "57664", tr("Version Information(&A)..."), {}, [this] { version_box(); });

  toolbar->addAction(save);
  toolbar->addSeparator();
  toolbar->addAction(print_action);
  toolbar->addAction(version);
}

void AppStartWindow::version_box() {
  QDialog box(this);
  box.setObjectName("100");
  box.setWindowTitle(text(strings::kTitle));
  box.setWindowIcon(windowIcon());
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(text(strings::kTitle), &box));
  layout->addWidget(new QLabel(QStringLiteral("Version 2.8000"), &box));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  plcresources::fit_caption(&box);
  box.exec();
}

AppStartWindow::~AppStartWindow() = default;

StartResult AppStartWindow::start() {
  const StartResult result = list_.start();
  // Rows are built only for a running start; any other result leaves the tree empty for the caller
  // to handle.
  if (result == StartResult::running) fill_list();
  return result;
}

void AppStartWindow::fill_list() {
  const bool volka = list_.document().location().volka;
  QStringList captions;
  const auto columns = list_columns(volka);
  for (const auto& column : columns) captions << text(column.caption);
  tree_->setHeaderLabels(captions);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    tree_->setColumnWidth(static_cast<int>(c), columns[c].width);
    if (columns[c].right_aligned) tree_->headerItem()->setTextAlignment(static_cast<int>(c), Qt::AlignRight);
  }
  // Set while items are created, so any itemChanged emitted during setup is ignored by
  // item_changed.
  restoring_ = true;
  for (int row = 0; row < kEntryCount; ++row) {
    auto* item = new QTreeWidgetItem(tree_);
    // The box is drawn but only the click rule changes it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(0, Qt::AlignRight);
  }
  restoring_ = false;
  // Each row's texts and box come from the document and the list through show_row.
  for (int row = 0; row < kEntryCount; ++row) show_row(row);
  auto* current = tree_->topLevelItem(list_.current());
  tree_->setCurrentItem(current);
  // The columns of a fixed form (the number with its box, the devices)
  // as wide as the font in use needs for every entry, 100 included.
  if (volka) {
    plcresources::widen_to_contents(tree_, tree_->header(), {0, 1, 2, 3, 4});
  } else {
    plcresources::widen_to_contents(tree_, tree_->header(), {0, 1, 2, 3});
  }
  const int width = tree_->header()->length();
  // The minimum width is the header's total plus 24, capped at 1000; e.g. a header of 820 gives
  // 844.
  tree_->setMinimumWidth(std::min(width + 24, 1000));
  // Room for kVisibleRows rows of row 0's height, plus the header and 4; e.g. 20-pixel rows, a
  // count of 10 and a 24-pixel header give 228.
  tree_->setMinimumHeight(tree_->sizeHintForRow(0) * kVisibleRows + tree_->header()->sizeHint().height() + 4);
}

void AppStartWindow::show_row(int row) {
  auto* item = tree_->topLevelItem(row);
  // A row with no item, such as index -1 from an unknown item, is ignored.
  if (!item) return;
  // setText and setCheckState emit itemChanged; this flag keeps item_changed from calling show_row
  // again.
  restoring_ = true;
  const auto cells = row_cells(list_.document().entry(row), row, list_.document().location().volka);
  for (std::size_t c = 0; c < cells.size(); ++c) item->setText(static_cast<int>(c), to_qt(cells[c]));
  item->setCheckState(0, list_.checked(row) ? Qt::Checked : Qt::Unchecked);
  restoring_ = false;
}

void AppStartWindow::clicked(QTreeWidgetItem* item, int column) {
  const int row = tree_->indexOfTopLevelItem(item);
  // The list decides from row and column whether the click changed anything; only then is the row
  // redrawn.
  if (list_.click(row, column)) show_row(row);
  tree_->setCurrentItem(item);
}

void AppStartWindow::item_changed(QTreeWidgetItem* item) {
  if (restoring_) return;
  // A change that show_row did not make is undone by redrawing the row from the document and the
  // list.
  show_row(tree_->indexOfTopLevelItem(item));
}

bool AppStartWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and Enter open the details dialog; returning true keeps the tree from handling the
    // key.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      open_details();
      return true;
    }
    if (key == Qt::Key_Space) return true;  // boxes change only by the click rule
  }
  return QMainWindow::eventFilter(watched, event);
}

void AppStartWindow::open_details() {
  // There is nothing to edit when the list shows no rows.
  if (!list_.shows_rows()) return;
  list_.take_boxes();
  // With no current item, the first entry is used; max keeps the index from being negative.
  const int selected = tree_->currentItem() ? tree_->indexOfTopLevelItem(tree_->currentItem()) : 0;
  list_.set_current(std::max(0, selected));
  // The page calls follow as it moves between entries, keeping the tree's scroll position and
  // selection in step with the dialog.
  EntryPage page(list_.document(), prompts_, neighbours_,
                 [this](FollowMode mode, int index) { follow(mode, index); }, list_.current());
  EntryDialog dialog(page, this);
  // A no_devices result closes the whole window instead of returning to the list.
  if (dialog.run() == EntryPage::no_devices) {
    close();
    return;
  }
  follow(FollowMode::closed, list_.current());
}

void AppStartWindow::follow(FollowMode mode, int index) {
  // The row at the viewport's top-left corner is the current scroll position; an empty viewport
  // counts as row 0.
  const QModelIndex top = tree_->indexAt(QPoint(1, 1));
  const ListPosition position = follow_list(mode, index, top.isValid() ? top.row() : 0);
  if (auto* top_item = tree_->topLevelItem(position.top_row)) {
    tree_->scrollToItem(top_item, QAbstractItemView::PositionAtTop);
  }
  show_row(index);
  list_.set_current(position.selected);
  tree_->setCurrentItem(tree_->topLevelItem(position.selected));
}

void AppStartWindow::export_csv() {
  // The dialog starts at W_WINEXE.CSV in the work folder.
  const auto chosen = choose_csv_file((list_.document().location().work_folder / "W_WINEXE.CSV").string());
  if (!chosen) return;
  int error = 0;
  // A failure arrives as kCsvCreateFailed or kCsvWriteFailed and is reported through the list.
  if (!list_.document().WriteCsv(*chosen, error)) list_.say_error(error);
}

int AppStartWindow::print(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // Metrics are taken for the printer's device, so heights and widths are in its units, like
  // printer.width() and printer.height().
  const QFontMetrics metrics(painter.font(), &printer);
  // Places follow the widths the texts really print in: the font is
  // proportional, so an average character width would run labels into
  // their values.
  const PrinterMetrics printer_metrics{metrics.height(), printer.height(), 0, 0, printer.width(),
                                       metrics.averageCharWidth()};
  // Texts arrive in the code page and are converted before they are measured.
  const TextWidth printed_width = [&metrics](std::string_view cp932) {
    return metrics.horizontalAdvance(to_qt(std::string(cp932)));
  };
  std::optional<std::pair<int, int>> range;
  // fromPage is 0 when no range was chosen; then every page of the plan is printed.
  if (printer.fromPage() > 0) range = std::pair{printer.fromPage(), printer.toPage()};
  const PrintPlan plan = plan_printout(printer_metrics, range);
  std::vector<settingsfiles::WinExecRecord> entries;
  // When the list shows no rows, the pages carry only their headings.
  if (list_.shows_rows()) {
    for (int k = 0; k < kEntryCount; ++k) entries.push_back(list_.document().entry(k));
  }
  int printed = 0;
  for (int page = plan.first_page; page <= plan.last_page; ++page) {
    // newPage runs only between pages, so there is no blank first or trailing page.
    if (printed > 0) printer.newPage();
    for (const auto& item : layout_page(printer_metrics, page, plan.entries_per_page, entries,
                                        list_.document().location().volka, printed_width)) {
      // Layout y marks a line's top; adding the ascent gives drawText its baseline.
      painter.drawText(item.x, item.y + metrics.ascent(), to_qt(item.text));
    }
    ++printed;
  }
  painter.end();
  setWindowTitle(text(strings::kTitle));
  // The count of pages printed: 0 when the painter could not begin or the plan is empty.
  return printed;
}

QPrinter& AppStartWindow::printer() {
  // Created on first use, so a window that never prints makes no printer.
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return *printer_;
}

void AppStartWindow::close_now() {
  closing_ = true;
  close();
}

void AppStartWindow::closeEvent(QCloseEvent* event) {
  // Setting closing_ here lets any later closeEvent pass at once.
  if (closing_ || list_.exit_path()) {
    closing_ = true;
    event->accept();
    return;
  }
  // Otherwise the window stays open.
  event->ignore();
}

}  // namespace appstart
