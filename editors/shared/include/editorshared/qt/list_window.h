// The list window of a settings editor: the records as lines of a
// multi-selection list in a font whose byte columns line up, the column
// titles above it, the status label, the menus and the button that opens
// the input window. Placed at the screen's top left; closing it asks about
// unsaved changes and ends the program.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editorshared/list_model.h"

class QAction;

namespace editorshared {

// The whole line of a list item, the fields after its visible columns
// included (the item's text is the visible part only).
inline constexpr int kWholeLineRole = Qt::UserRole + 1;

// The design texts (UTF-8) of the list window; the UI-text INI replaces
// them in a build that is not Japanese.
struct ListWindowTexts {
  std::string window_name;          // object name ("Sound")
  std::string titles_with_station;  // column titles with the VOLKA column
  std::string titles_without_station;
  std::string detail_button = "詳細(&D)";
  // The menus by their index of [Menu] "Caption<n>".
  std::array<std::string, 9> menus = {"ﾌｧｲﾙ(&F)",           "上書き保存(&S)", "保存して終了(&E)",
                                      "終了(&X)",           "ﾍﾙﾌﾟ(&H)",       "ﾄﾋﾟｯｸの検索(&H)",
                                      "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "登録100件追加",  "ｴｸｽﾎﾟｰﾄ(&T)..."};
  // A list of fixed length has no add-100 command; its export then takes
  // [Menu] index 7 (the design caption at menus[7]).
  bool add_records = true;
  // Title lines shown whatever the network type ([Label] TitleMax and
  // Title<n> replace them); when empty, the titles with or without the
  // VOLKA column.
  std::vector<std::string> title_lines;
};

class ListWindow : public QMainWindow, private ListObserver {
 public:
  // `open_page` shows the input window of a line modally.
  ListWindow(ListModel& model, ListWindowTexts texts,
             std::function<void(std::size_t line)> open_page);
  ~ListWindow() override;

  // Runs the model's load: false when the program is to end (the file is of
  // another version). Shows nothing itself.
  bool load();

  ListModel& model() { return model_; }
  // A button of the editor's own beside the Details button: its design
  // caption (UTF-8), which [Button] `ini_key` replaces.
  QPushButton* add_button(const char* name, const char* ini_key, const std::string& design,
                          std::function<void()> act);
  // The font of the window and its boxes (the UI-text INI's in a build
  // that is not Japanese).
  const QFont& editor_font() const { return font_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void status_changed() override;
  void busy_changed(bool busy) override;
  void line_changed(std::size_t line) override;
  void lines_reset() override;

  QString shown_line(std::size_t line) const;
  void build_menus();
  void apply_texts();
  void open_current_page();
  void take_selection();
  void show_about();
  QAction* action(const char* name, int index, std::function<void()> act);
  void add_records();
  void save_and_exit();

  ListModel& model_;
  ListWindowTexts texts_;
  std::function<void(std::size_t)> open_page_;
  QFont font_;
  QLabel* title_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* detail_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  QLabel* message_ = nullptr;
  QAction* add_ = nullptr;
  std::array<QObject*, 9> menu_items_{};
  bool filling_ = false;
};

}  // namespace editorshared
