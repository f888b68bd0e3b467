/*
 * A Qt dialog that hosts one EditorSession: a status label above a layout for the editor's own
 * controls, and menus whose actions all pass through run. run pushes the fields into the session,
 * executes the command, refreshes the view and the status, and ends the dialog with the session's
 * result once the session has left. Closing by the window button or Escape goes to the Exit
 * command, so unsaved changes are asked about.
 */
#include "editorkit/qt/editor_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "editorkit/qt/text.h"

namespace editorkit {

EditorWindow::EditorWindow(EditorSession& session, QWidget* owner, int status_id)
    : QDialog(owner), session_(session) {
  setObjectName(QString::fromUtf8(session.identity().dialog.data(),
                                  static_cast<qsizetype>(session.identity().dialog.size())));
  setWindowTitle(to_qt(session.identity().caption));
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName(control_name(status_id));
  status_->setFrameShape(QFrame::StyledPanel);
  // The label is kept at least one text line plus six pixels high, even while it is empty.
  status_->setMinimumHeight(status_->fontMetrics().height() + 6);
  layout->addWidget(status_);
  content_ = new QVBoxLayout;
  layout->addLayout(content_);
}

QAction* EditorWindow::add_action(QMenu* menu, const char* text, const QString& name,
                                  const std::function<void()>& command) {
  QAction* action = menu->addAction(to_qt(text));
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, command] { run(command); });
  return action;
}

void EditorWindow::build_menus(const std::function<void(QMenuBar*)>& add_editor_menus) {
  auto* bar = new QMenuBar(this);
  bar->setObjectName("Menu");
  QMenu* file = bar->addMenu(tr("&File"));
  add_action(file, text::kMenuSave, "MenuSave", [this] { session_.command_save(); });
  add_action(file, text::kMenuSaveAndExit, "MenuSaveAndExit",
             [this] { session_.command_save_and_exit(); });
  file->addSeparator();
  add_action(file, text::kMenuExport, "MenuExport", [this] { session_.command_export(endpoint_); });
  file->addSeparator();
  if (session_.has_select_command()) {
    add_action(file, text::kMenuSelect, "MenuSelect", [this] { session_.command_select(); });
  }
  add_action(file, text::kMenuExit, "MenuExit", [this] { session_.command_exit(); });
  if (add_editor_menus) add_editor_menus(bar);
  QMenu* help = bar->addMenu(tr("&Help"));
  add_action(help, text::kMenuHelp, "MenuHelp", [this] { session_.command_help(); });
  add_action(help, text::kMenuVersion, "MenuVersion", [this] { session_.command_version(); });
  layout()->setMenuBar(bar);
}

void EditorWindow::run(const std::function<void()>& command) {
  // Fields are pushed before the command so that it acts on what is typed; closing_ keeps done
  // from being called twice when a command and a close event both find the session left.
  push_fields();
  command();
  show_model();
  status_->setText(to_qt(session_.status()));
  if (session_.left() && !closing_) {
    closing_ = true;
    done(session_.result());
  }
}

void EditorWindow::bring_to_front() {
  ++brought_to_front_;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (closing_ || session_.left()) {
    event->accept();
    return;
  }
  run([this] { session_.command_exit(); });
  if (session_.left()) {
    event->accept();
  } else {
    // Exit was answered with Cancel or a save kept the editor open, so the window stays.
    event->ignore();
  }
}

void EditorWindow::reject() {
  // Escape and the close button leave as Exit does.
  if (session_.left()) {
    QDialog::reject();
    return;
  }
  // No QDialog::reject here: run calls done itself when the session leaves.
  run([this] { session_.command_exit(); });
}

}  // namespace editorkit
