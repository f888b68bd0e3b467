// The menu bar window: caption "TAVRO", the menu and nothing else.
#pragma once

#include <QMainWindow>

#include <map>

#include "menu_bar.h"

class QAction;
class QMenu;

namespace menulist {

class MenuWindow : public QMainWindow {
 public:
  explicit MenuWindow(MenuBar& bar, QWidget* parent = nullptr);

  // The item with this id (tests choose items through it).
  QAction* action(std::int32_t id) const;
  void bring_to_front();

 private:
  void add_items(QMenu* menu, const MenuNode& node);
  void choose(std::int32_t id);
  void apply_on_top();

  MenuBar& bar_;
  std::map<std::int32_t, QAction*> actions_;
};

}  // namespace menulist
