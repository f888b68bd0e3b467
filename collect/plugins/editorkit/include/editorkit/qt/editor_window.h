// The window of a plug-in editor: a modal dialog with the menu of its mode,
// the status line and the shared commands wired to its session. Each
// editor's view adds its fields below the status line and its own menu
// items, hands the fields to its model before every command and shows the
// model after it.
#pragma once

#include <QDialog>
#include <functional>

#include "editorkit/session.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QVBoxLayout;

namespace editorkit {

class EditorWindow : public QDialog {
 public:
  EditorWindow(EditorSession& session, QWidget* owner, int status_id);

  // Brings the window to the front (a second call of the entry asks so);
  // how often that happened, for the tests.
  void bring_to_front();
  int brought_to_front() const { return brought_to_front_; }
  // The window's endpoint, the owner of what it opens over itself.
  void set_endpoint(std::uint32_t id) { endpoint_ = id; }

  // Runs a command of the model: the fields go to the model first, the
  // model is shown after, and the window closes once the session is left.
  void run(const std::function<void()>& command);

 protected:
  // Menus: the editor's own menus go between "File" and "Help".
  void build_menus(const std::function<void(QMenuBar*)>& add_editor_menus = {});
  QVBoxLayout* content() { return content_; }
  QLabel* status_line() { return status_; }
  QAction* add_action(QMenu* menu, const char* text, const QString& name,
                      const std::function<void()>& command);

  virtual void push_fields() = 0;
  virtual void show_model() = 0;

  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  EditorSession& session_;
  QVBoxLayout* content_;
  QLabel* status_;
  std::uint32_t endpoint_ = 0;
  int brought_to_front_ = 0;
  bool closing_ = false;
};

}  // namespace editorkit
