// The monitor's main window: the documents in an MDI area, the device tree
// docked on the left, the 200-ms change test of every open document, the
// commands and context menus, and the modeless property and configuration
// dialogs.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

#include "documents/document_set.h"
#include "tree/device_tree.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QTreeWidget;
class QTreeWidgetItem;

namespace commmonitor {

class LiveBlocks;
class MonitorView;

class MonitorWindow final : public QMainWindow {
 public:
  MonitorWindow();
  ~MonitorWindow() override;

  // Open Monitor View for a tree item's text (and the id of a manager
  // node): opens its document, or does nothing when it is open already.
  MonitorView* open_document(const std::string& text, int id);
  MonitorView* view_of(int id) const;
  const DocumentSet& documents() const { return documents_; }

  // The change test of every open document (what the timer runs).
  void run_change_tests();
  // Fills the tree again from the shared blocks (F5).
  void refresh_tree();
  QTreeWidget* tree() const { return tree_; }
  // Selects the node with that text; false when there is none.
  bool select_node_text(const std::string& text);
  // What a right-click on the node does before its menu shows: selects
  // it and sets the command states; the menu id (138 task, 139 manager),
  // or 0 for the root, which has no menu.
  int prepare_context_menu(QTreeWidgetItem* item);
  QAction* action(int command) const;

  QDialog* property_dialog() const { return property_dialog_; }
  QDialog* config_dialog() const { return config_dialog_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* add_action(int command, const QString& text, const QKeySequence& keys = {});
  void build_menus();
  void build_tree();
  void fill_tree();
  void on_selection_changed();
  void on_double_click(QTreeWidgetItem* item);
  void on_context_menu(const QPoint& pos);
  void apply_command_states();
  MonitorView* active_view() const;
  void open_selected();
  void show_properties();
  void show_configuration();
  void print(bool with_dialog);
  void print_preview();
  void page_setup();
  void about();

  DocumentSet documents_;
  std::unique_ptr<LiveBlocks> blocks_;
  std::map<int, QMdiSubWindow*> windows_;
  Selection selection_;
  MenuStates menu_states_;
  QMdiArea* mdi_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  std::map<int, QAction*> actions_;
  QMenu* task_menu_ = nullptr;
  QMenu* manager_menu_ = nullptr;
  QPointer<QDialog> property_dialog_;
  QPointer<QDialog> config_dialog_;
  std::unique_ptr<QPrinter> printer_;
  QTimer timer_;
};

}  // namespace commmonitor
