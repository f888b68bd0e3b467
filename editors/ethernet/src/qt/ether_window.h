// Ethernet: lanevents' list window. One row per station, 17 columns, a
// check box per row for "used"; ticking a row whose computer port
// collides is refused. The column captions, widths and alignments come
// from [ListView] of lanevents.ini; the widths the user leaves are kept
// in the user's own copy of that section (lanevents.ini in the user's
// application-data folder, read before the shipped file), since the
// program's folder may not be writable.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <filesystem>
#include <functional>

#include "editorshared/list_model.h"
#include "records/ether_records.h"

namespace lanevents {

// The user's copy of the column widths.
std::filesystem::path user_columns_file();

class EtherWindow final : public QMainWindow, private editorshared::ListObserver {
 public:
  EtherWindow(editorshared::ListModel& model, std::function<void(std::size_t)> open_page,
              std::function<void()> open_overall);
  ~EtherWindow() override;

  // Runs the model's load: false when the program is to end.
  bool load();
  const QFont& editor_font() const { return font_; }
  editorshared::ListModel& model() { return model_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void status_changed() override;
  void busy_changed(bool busy) override;
  void line_changed(std::size_t line) override;
  void lines_reset() override;

  void build_menus();
  void apply_texts();
  void read_columns();
  void fit_list_width();
  void write_columns();
  void fill_row(std::size_t line);
  void row_ticked(QTreeWidgetItem* item);
  void open_current_page();
  void show_about();
  QAction* action(const char* name, int index, std::function<void()> act);

  editorshared::ListModel& model_;
  std::function<void(std::size_t)> open_page_;
  std::function<void()> open_overall_;
  StateCaptions captions_;
  QFont font_;
  QLabel* message_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPushButton* option_ = nullptr;
  QPushButton* detail_ = nullptr;
  std::array<QObject*, 8> menu_items_{};
  bool filling_ = false;
};

}  // namespace lanevents
