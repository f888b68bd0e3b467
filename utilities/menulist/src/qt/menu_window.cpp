/*
 * Shows a MenuBar as a Qt main window. The constructor turns the bar's single top node into a
 * menu, adds its children recursively and records each action in actions_ by line id. Leaf actions
 * call choose, which passes the id to MenuBar::choose and then closes the window or updates the
 * check mark and the stay-on-top flag.
 */
#include "qt/menu_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "platform/text.h"

namespace menulist {
namespace {
QString shown(const std::string& cp932) { return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932)); }
}  // namespace

MenuWindow::MenuWindow(MenuBar& bar, QWidget* parent) : QMainWindow(parent), bar_(bar) {
  setObjectName(kInstanceClass);
  setWindowTitle(kCaption);
  // build_menu always gives the bar one child, even for an empty file, so front() has an element.
  const MenuNode& top = bar_.menu().children.front();
  QMenu* first = menuBar()->addMenu(shown(top.caption));
  first->menuAction()->setObjectName(QString::number(top.id));
  actions_[top.id] = first->menuAction();
  add_items(first, top);
  if (const auto item = bar_.on_top_item()) {
    if (QAction* a = action(*item)) {
      a->setCheckable(true);
      a->setChecked(bar_.on_top());
    }
  }
  apply_on_top();
  setFixedHeight(menuBar()->sizeHint().height() + 24);
}

QAction* MenuWindow::action(std::int32_t id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MenuWindow::add_items(QMenu* menu, const MenuNode& node) {
  for (const MenuNode& child : node.children) {
    // Only a leaf with an empty caption is a separator; an empty-caption line that has sub-items
    // still becomes a pop-up.
    if (child.separator && child.children.empty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action;
    if (child.children.empty()) {
      action = menu->addAction(shown(child.caption));
      const std::int32_t id = child.id;
      // The id is captured by value, so each action reports its own line.
      connect(action, &QAction::triggered, this, [this, id] { choose(id); });
    } else {
      QMenu* sub = menu->addMenu(shown(child.caption));
      action = sub->menuAction();
      add_items(sub, child);
    }
    action->setObjectName(QString::number(child.id));
    actions_[child.id] = action;
  }
}

void MenuWindow::choose(std::int32_t id) {
  switch (bar_.choose(id)) {
    case MenuBar::Outcome::exit:
      close();
      break;
    case MenuBar::Outcome::on_top_changed:
      if (QAction* a = action(id)) {
        a->setCheckable(true);
        a->setChecked(bar_.on_top());
      }
      apply_on_top();
      break;
    default:
      break;
  }
}

void MenuWindow::apply_on_top() {
  const bool on_top = bar_.on_top();
  QWindow* handle = windowHandle();
  // Before the native window exists, or while hidden, setting the widget flag is enough; Qt
  // applies it when the window is shown.
  if (handle == nullptr || !isVisible()) {
    setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
    return;
  }
  // A shown window changes its flag in place: the widget's own call would
  // hide it and take its input away.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on_top);
  overrideWindowFlags(flags);
  handle->setFlag(Qt::WindowStaysOnTopHint, on_top);
}

void MenuWindow::bring_to_front() {
  show();
  raise();
  activateWindow();
}

}  // namespace menulist
