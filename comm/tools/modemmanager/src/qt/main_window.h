// The modem manager's window: form 101 in a frame with its menu, tool bar
// and status bar, over the ManagerForm model. Message boxes and timers are
// the ones handed in, so that tests can answer and run them.
#pragma once

#include <QMainWindow>
#include <QPrinter>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "form/manager_form.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace modem_qt {
class DestinationTable;
}

namespace modemmanager {

class MainWindow final : public QMainWindow, private FormHost {
 public:
  MainWindow(const AppState& app, modem::Prompts& prompts, modem::Timers& timers);
  ~MainWindow() override;

  // Loads the book and ports (false: the program ends) and shows the form.
  bool start();
  ManagerForm& form() { return form_; }

  // How Help opens a file (the desktop's opener by default).
  using HelpOpener = std::function<void(const std::filesystem::path& file, int context)>;
  void set_help_opener(HelpOpener opener) { help_opener_ = std::move(opener); }

  // Prints every page to `printer`; the number of lines a page held.
  int print_to(QPrinter& printer);
  void show_form();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // FormHost.
  void run_entry_dialog(modem::DestinationEntryDialog& dialog) override;
  void run_confirm_dialog(modem::ConnectConfirmDialog& dialog) override;
  void run_hang_up_dialog(HangUpDialog& dialog) override;
  void set_title(const std::string& title) override;
  void minimise() override;
  void restore() override;
  void refresh() override;
  void focus_port_list() override;
  void open_help(const std::filesystem::path& file, int context) override;
  int while_painting(const std::function<int()>& work) override;

  void build_form();
  void build_menus();
  void run_command(int id);
  void commit_edits();
  void print();
  void preview();
  void about();

  ManagerForm form_;
  modem::Prompts& prompts_;
  HelpOpener help_opener_;
  QPrinter printer_;
  bool printing_ = false;
  QComboBox* ports_ = nullptr;
  QButtonGroup* dial_modes_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLineEdit* initial_command_ = nullptr;
  QPushButton* default_command_ = nullptr;
  QComboBox* plc_timeout_ = nullptr;
  QComboBox* line_timeout_ = nullptr;
  modem_qt::DestinationTable* table_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QListWidget* status_ = nullptr;
  std::map<int, QAction*> actions_;
};

}  // namespace modemmanager
