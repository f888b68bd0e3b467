/*
 * Builds the main window: an MDI area of monitor views, a docked tree of managers and their tasks,
 * shared QActions for the menus, toolbar and node popups, and a repeating change test. Selecting a
 * tree node classifies its text, updates selection_ and raises the node's view when its document
 * is open; a double-click or Open creates the document and a sub-window. documents_ owns the
 * documents and windows_ maps document ids to sub-windows, and each view's close callback removes
 * both entries. Enabled states come from menu_states_ and selection_ through apply_command_states.
 */
#include "qt/monitor_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/text.h"
#include "plclink/transport.h"
#include "properties/property_source.h"
#include "qt/log_config_dialog.h"
#include "qt/monitor_view.h"
#include "qt/property_dialog.h"
#include "texts/monitor_texts.h"
#include "tree/live_blocks.h"

namespace commmonitor {
namespace {

constexpr int kChangeTestMs = 200;

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's icon: a screen with a trace on it, on the main window and
// on every monitor view (a view without one would show the toolkit's).
QIcon program_icon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 2));
  painter.setBrush(QColor(16, 48, 96));
  painter.drawRoundedRect(QRectF(2, 4, 28, 20), 3, 3);
  painter.setPen(QPen(QColor(120, 230, 120), 2));
  painter.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(10, 18), QPointF(13, 9), QPointF(17, 20),
                                  QPointF(20, 12), QPointF(22, 16), QPointF(27, 16)}));
  painter.setPen(QPen(QColor(40, 40, 40), 2));
  painter.drawLine(QPointF(16, 24), QPointF(16, 28));
  painter.drawLine(QPointF(10, 29), QPointF(22, 29));
  return QIcon(picture);
}

std::string text_of_item(const QTreeWidgetItem* item) {
  return item != nullptr ? item->text(0).toStdString() : std::string();
}

}  // namespace

MonitorWindow::MonitorWindow() : printer_(std::make_unique<QPrinter>()) {
  // QorLogAllclrLogflag runs before any document exists; closeEvent calls it again on the way out.
  QorLogAllclrLogflag();
  setObjectName(QStringLiteral("commmonitor"));
  setWindowTitle(QStringLiteral("commmonitor"));
  setWindowIcon(program_icon());
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { apply_command_states(); });
  // The menus must come before the first apply_command_states, which dereferences action() for
  // every command it touches.
  build_menus();
  build_tree();
  statusBar()->showMessage(tr("Ready"));
  // The blocks must exist before fill_tree, which reads them to build the device tree.
  blocks_ = std::make_unique<LiveBlocks>();
  fill_tree();
  apply_command_states();

  // The timer is single-shot and restarted after each run, so a slow run never stacks ticks and
  // the 200 ms count from the end of the previous test.
  timer_.setSingleShot(true);
  timer_.setInterval(kChangeTestMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    run_change_tests();
    timer_.start();
  });
  timer_.start();
}

MonitorWindow::~MonitorWindow() {
  timer_.stop();
  // The views go before the documents they draw, and the documents before
  // the shared blocks.
  qDeleteAll(mdi_->subWindowList());
  documents_.close_all();
  blocks_.reset();
}

QAction* MonitorWindow::add_action(int command, const QString& text, const QKeySequence& keys) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::number(command));
  if (!keys.isEmpty()) action->setShortcut(keys);
  // Registering by command id is how action() and apply_command_states find the action later.
  actions_[command] = action;
  return action;
}

QAction* MonitorWindow::action(int command) const {
  const auto it = actions_.find(command);
  // Returns nullptr for a command never added; the Cascade and Tile actions are not in this map.
  return it == actions_.end() ? nullptr : it->second;
}

void MonitorWindow::build_menus() {
  // Each QAction is shared by the menus, the toolbar and both node popups, so a single setEnabled
  // or setChecked reaches all of them.
  auto* open =
      add_action(kCmdOpenView, tr("&Open Monitor View"), QKeySequence(Qt::CTRL | Qt::Key_O));
  auto* close = add_action(kCmdCloseView, tr("&Close Monitor View"));
  auto* save_as = add_action(kCmdSaveAs, tr("Save &As..."));
  auto* print = add_action(kCmdPrint, tr("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
  auto* print_direct = add_action(kCmdPrintDirect, tr("Print &Direct"));
  auto* preview = add_action(kCmdPrintPreview, tr("Print Pre&view"));
  auto* setup = add_action(kCmdPrintSetup, tr("P&rint Setup..."));
  auto* exit = add_action(kCmdExit, tr("E&xit"));
  auto* start = add_action(kCmdStartMonitoring, tr("&Start Monitoring"));
  start->setCheckable(true);
  auto* clear = add_action(kCmdClear, tr("C&lear Monitoring Data"));
  auto* refresh = add_action(kCmdRefreshTree, tr("&Refresh"), QKeySequence(Qt::Key_F5));
  auto* property = add_action(kCmdProperty, tr("Communication &Property..."));
  auto* config = add_action(kCmdConfiguration, tr("&Configuration..."));
  auto* about_action = add_action(kCmdAbout, tr("&About commmonitor..."));

  connect(open, &QAction::triggered, this, &MonitorWindow::open_selected);
  connect(close, &QAction::triggered, this, [this] {
    // Closing deletes the sub-window (WA_DeleteOnClose), which destroys the view and runs its
    // close callback.
    if (QMdiSubWindow* sub = mdi_->currentSubWindow()) sub->close();
  });
  connect(save_as, &QAction::triggered, this, [this] {
    if (MonitorView* view = active_view()) view->save_as();
  });
  connect(print, &QAction::triggered, this, [this] { this->print(true); });
  connect(print_direct, &QAction::triggered, this, [this] { this->print(false); });
  connect(preview, &QAction::triggered, this, &MonitorWindow::print_preview);
  connect(setup, &QAction::triggered, this, &MonitorWindow::page_setup);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  connect(start, &QAction::triggered, this, [this] {
    if (MonitorView* view = active_view()) view->toggle_monitoring();
  });
  connect(clear, &QAction::triggered, this, [this] {
    if (MonitorView* view = active_view()) view->clear_monitoring();
  });
  connect(refresh, &QAction::triggered, this, &MonitorWindow::refresh_tree);
  connect(property, &QAction::triggered, this, &MonitorWindow::show_properties);
  connect(config, &QAction::triggered, this, &MonitorWindow::show_configuration);
  connect(about_action, &QAction::triggered, this, &MonitorWindow::about);

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addActions({open, close, save_as});
  file->addSeparator();
  file->addActions({print, print_direct, preview, setup});
  file->addSeparator();
  file->addAction(exit);
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addActions({start, clear});
  view->addSeparator();
  view->addActions({refresh, property});
  QMenu* option = menuBar()->addMenu(tr("&Option"));
  option->addAction(config);
  QMenu* window = menuBar()->addMenu(tr("&Window"));
  window->addAction(tr("&Cascade"), mdi_, &QMdiArea::cascadeSubWindows);
  window->addAction(tr("&Tile"), mdi_, &QMdiArea::tileSubWindows);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(about_action);

  auto* toolbar = addToolBar(tr("Toolbar"));
  toolbar->setObjectName(QString::number(kMainToolbar));
  toolbar->addActions({open, save_as});
  toolbar->addSeparator();
  toolbar->addAction(print);

  // The first popups of menus 138 (task nodes) and 139 (manager nodes).
  task_menu_ = new QMenu(this);
  task_menu_->setObjectName(QString::number(kTaskNodeMenu));
  manager_menu_ = new QMenu(this);
  manager_menu_->setObjectName(QString::number(kManagerNodeMenu));
  for (QMenu* menu : {task_menu_, manager_menu_}) {
    menu->addActions({open, close});
    menu->addSeparator();
    menu->addActions({start, clear});
    menu->addSeparator();
    menu->addActions({save_as, print, preview});
    menu->addSeparator();
    menu->addAction(property);
  }
}

void MonitorWindow::build_tree() {
  auto* bar = new QDockWidget(this);
  bar->setObjectName(QString::number(kTreeBar));
  bar->setAllowedAreas(Qt::LeftDockWidgetArea);
  bar->setFeatures(QDockWidget::DockWidgetMovable);
  // The tree fills its bar: no empty title strip above it.
  bar->setTitleBarWidget(new QWidget(bar));
  tree_ = new QTreeWidget(bar);
  tree_->setObjectName(QString::number(kTreeControl));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  // A custom policy makes right clicks arrive at on_context_menu instead of a default menu.
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  bar->setWidget(tree_);
  addDockWidget(Qt::LeftDockWidgetArea, bar);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { on_selection_changed(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { on_double_click(item); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { on_context_menu(pos); });
}

void MonitorWindow::fill_tree() {
  // Signals are blocked so that clearing and refilling do not fire currentItemChanged for items
  // that are being deleted.
  const QSignalBlocker block(tree_);
  tree_->clear();
  root_ = new QTreeWidgetItem(tree_, {text_of(kRootText)});
  QFont bold = root_->font(0);
  bold.setBold(true);
  root_->setFont(0, bold);
  for (const ManagerNode& manager : build_device_tree(*blocks_)) {
    auto* node = new QTreeWidgetItem(root_, {QString::fromStdString(manager.text)});
    for (const TaskNode& task : manager.tasks) {
      // Task texts are converted from code page 932; manager texts are used as they are.
      new QTreeWidgetItem(node, {QString::fromStdString(platform::cp932_to_utf8_lossy(task.text))});
    }
    // Only managers that have tasks are expanded.
    node->setExpanded(node->childCount() > 0);
  }
  root_->setExpanded(true);
}

void MonitorWindow::refresh_tree() {
  fill_tree();
}

bool MonitorWindow::select_node_text(const std::string& text) {
  const auto found =
      tree_->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
  // The first exact match anywhere in the tree becomes current, which fires on_selection_changed.
  if (found.isEmpty()) return false;
  tree_->setCurrentItem(found.front());
  return true;
}

void MonitorWindow::on_selection_changed() {
  const std::string text = text_of_item(tree_->currentItem());
  const NodeInfo node = classify_node(text);
  // Only task nodes look up their manager; other nodes pass 0.
  const int task_manager = node.kind == NodeKind::task ? manager_of_task(node.task) : 0;
  select_node(selection_, text, task_manager);
  if (node.kind != NodeKind::root) {
    // Bring the node's document forward.
    if (documents_.find(node.document_id) != nullptr) {
      if (QMdiSubWindow* sub = windows_[node.document_id]) {
        mdi_->setActiveSubWindow(sub);
        sub->showNormal();
      }
    }
  }
  apply_command_states();
}

void MonitorWindow::on_double_click(QTreeWidgetItem* item) {
  const std::string text = text_of_item(item);
  const NodeInfo node = classify_node(text);
  if (node.kind == NodeKind::root) {
    // Double-clicking the root reloads the tree from the shared blocks instead of opening
    // anything.
    refresh_tree();
    return;
  }
  open_document(text, node.document_id);
}

void MonitorWindow::open_selected() {
  const std::string text = text_of_item(tree_->currentItem());
  const NodeInfo node = classify_node(text);
  if (node.kind != NodeKind::root) open_document(text, node.document_id);
}

MonitorView* MonitorWindow::open_document(const std::string& text, int id) {
  MonitorDocument* document = documents_.open(text, id);
  // If a document for this id is already open, or its ring cannot be mapped, this returns nullptr
  // and no second window is made.
  if (document == nullptr) return nullptr;
  const int opened = document->id();
  // The callback runs in the view's destructor, after the view's last use of the document, and
  // drops the window entry before closing the document.
  auto* view = new MonitorView(*document, [this, opened] {
    windows_.erase(opened);
    documents_.close(opened);
  });
  QMdiSubWindow* sub = mdi_->addSubWindow(view);
  sub->setWindowIcon(windowIcon());
  // Deleting on close is what runs the view's destructor and so its callback.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(QString::fromStdString(document->title()));
  windows_[opened] = sub;
  sub->show();
  mdi_->setActiveSubWindow(sub);
  return view;
}

MonitorView* MonitorWindow::view_of(int id) const {
  const auto it = windows_.find(id);
  // The cast holds because every sub-window is created in open_document around a MonitorView.
  return it == windows_.end() ? nullptr : static_cast<MonitorView*>(it->second->widget());
}

MonitorView* MonitorWindow::active_view() const {
  // The active child, or the one active last while another window has the
  // focus.
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  return sub != nullptr ? static_cast<MonitorView*>(sub->widget()) : nullptr;
}

void MonitorWindow::run_change_tests() {
  // update() only schedules a repaint, so several changes in one tick draw once.
  for (int id : documents_.change_test()) {
    if (MonitorView* view = view_of(id)) view->viewport()->update();
  }
}

int MonitorWindow::prepare_context_menu(QTreeWidgetItem* item) {
  // A click on empty space or on the root gives 0, and on_context_menu then shows nothing.
  if (item == nullptr) return 0;
  // Making the item current first runs on_selection_changed, so selection_ matches the node the
  // popup is for.
  tree_->setCurrentItem(item);
  const NodeInfo node = classify_node(text_of_item(item));
  if (node.kind == NodeKind::root) return 0;
  const MonitorDocument* document = documents_.find(node.document_id);
  menu_states_ =
      menu_states_for(document != nullptr ? std::optional(document->monitoring()) : std::nullopt);
  apply_command_states();
  return node.kind == NodeKind::task ? kTaskNodeMenu : kManagerNodeMenu;
}

void MonitorWindow::on_context_menu(const QPoint& pos) {
  const int menu = prepare_context_menu(tree_->itemAt(pos));
  if (menu == 0) return;
  (menu == kTaskNodeMenu ? task_menu_ : manager_menu_)->exec(tree_->viewport()->mapToGlobal(pos));
}

void MonitorWindow::apply_command_states() {
  const MenuStates& s = menu_states_;
  action(kCmdStartMonitoring)->setEnabled(s.start_enabled);
  action(kCmdStartMonitoring)->setChecked(s.monitoring_checked);
  action(kCmdClear)->setEnabled(s.clear_enabled);
  action(kCmdOpenView)->setEnabled(s.open_enabled);
  action(kCmdCloseView)->setEnabled(s.close_enabled);
  action(kCmdSaveAs)->setEnabled(s.save_as_enabled);
  action(kCmdPrint)->setEnabled(s.print_enabled);
  // Print and Print Direct share print_enabled, while Property follows selection_ rather than
  // menu_states_.
  action(kCmdPrintDirect)->setEnabled(s.print_enabled);
  action(kCmdPrintPreview)->setEnabled(s.preview_enabled);
  action(kCmdProperty)->setEnabled(selection_.property_enabled);
}

void MonitorWindow::show_properties() {
  // Only one property dialog exists at a time: while the pointer is set, another request does
  // nothing.
  if (property_dialog_) return;
  const auto record = properties_for(selection_);
  // nullopt means there is no block or no unit entry, so no dialog opens.
  if (!record) return;
  property_dialog_ = new PropertyDialog(*record, this);
  property_dialog_->show();
}

void MonitorWindow::show_configuration() {
  // As with the property dialog, a second request while one is shown does nothing.
  if (config_dialog_) return;
  config_dialog_ = new LogConfigDialog(this);
  config_dialog_->show();
}

void MonitorWindow::print(bool with_dialog) {
  MonitorView* view = active_view();
  if (view == nullptr) return;
  if (with_dialog) {
    QPrintDialog dialog(printer_.get(), this);
    // Pages are counted before the dialog opens so that its page range is limited to 1..pages;
    // with no pages, the dialog keeps its default range.
    const int pages = view->print_pages(*printer_);
    if (pages > 0) dialog.setMinMax(1, pages);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  // The range chosen in the dialog reaches the view through the printer's fromPage and toPage;
  // Print Direct uses the printer's settings as they stand.
  view->print(*printer_);
}

void MonitorWindow::print_preview() {
  MonitorView* view = active_view();
  if (view == nullptr) return;
  QPrintPreviewDialog dialog(printer_.get(), this);
  // The view is the connection's context, so the connection goes away if the view is destroyed
  // while the preview is open.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, view,
          [view](QPrinter* printer) { view->print(*printer); });
  dialog.exec();
}

void MonitorWindow::page_setup() {
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

void MonitorWindow::about() {
  QMessageBox box(QMessageBox::NoIcon, tr("About commmonitor"),
                  tr("commmonitor  Version %1\nCommunication monitor").arg(QLatin1String(kProgramVersion)),
                  QMessageBox::Ok, this);
  box.setIconPixmap(windowIcon().pixmap(32, 32));
  box.exec();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
  QorLogAllclrLogflag();
  // The timer stops before the views close, so no change test runs against documents being
  // destroyed.
  timer_.stop();
  // closeAllSubWindows deletes each view through WA_DeleteOnClose and so closes its document;
  // qDeleteAll then removes any sub-window still listed.
  mdi_->closeAllSubWindows();
  qDeleteAll(mdi_->subWindowList());
  event->accept();
}

}  // namespace commmonitor
