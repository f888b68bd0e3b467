// The main window: the list of the 100 application starts, Save, the CSV
// export, printing and the exit path, over AppStartList.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editorshared/neighbours.h"
#include "windows/app_start_list.h"

class QPrinter;
class QTreeWidget;
class QTreeWidgetItem;

namespace appstart {

class AppStartWindow : public QMainWindow {
 public:
  ~AppStartWindow() override;
  AppStartWindow(AppStartList& list, editorshared::Prompts& prompts,
                 editorshared::Neighbours& neighbours);

  // The view's first update: loads the file and fills the list.
  StartResult start();

  // Where the CSV goes: the Save-As dialog; tests put an answer in place.
  std::function<std::optional<std::string>(const std::string& start)> choose_csv_file;

  void open_details();
  void follow(FollowMode mode, int index);
  void export_csv();
  // Prints every page the printer's range names: the pages printed.
  int print(QPrinter& printer);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_actions();
  void fill_list();
  void show_row(int row);
  void clicked(QTreeWidgetItem* item, int column);
  void item_changed(QTreeWidgetItem* item);
  void close_now();
  void version_box();
  // The printer the print, preview and setup commands share.
  QPrinter& printer();

  AppStartList& list_;
  editorshared::Prompts& prompts_;
  editorshared::Neighbours& neighbours_;
  QTreeWidget* tree_ = nullptr;
  bool restoring_ = false;
  bool closing_ = false;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace appstart
