#include "qt/qt_progress_ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "plccmd/progress.h"
#include "platform/text.h"
#include "window_fit.h"

namespace plccmd {
namespace {

QString display_text(const std::string& text) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text));
}

QString control_name(int id) { return QString::number(id); }

// While a command serves its window between two frames, nothing else of the
// program may run: a timer or input elsewhere could start another command
// of the same task in the middle of a multi-part answer. Timers of other
// objects are held back (they fire again once the pump is over) and input
// to other windows is dropped, as a modal dialog does; the dialog's own
// input and every paint go through.
class DialogOnlyFilter final : public QObject {
 public:
  explicit DialogOnlyFilter(QWidget* dialog) { dialogs_.emplace_back(dialog); }
  explicit DialogOnlyFilter(const std::vector<QPointer<QWidget>>& dialogs) : dialogs_(dialogs) {}

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const bool held = event->type() == QEvent::Timer || is_input(event->type());
    if (!held) return false;
    for (const QPointer<QWidget>& dialog : dialogs_) {
      if (belongs_to(dialog, receiver)) return false;
    }
    return true;
  }

 private:
  static bool is_input(QEvent::Type type) {
    switch (type) {
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ShortcutOverride:
      case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }
  static bool belongs_to(const QWidget* dialog, QObject* receiver) {
    if (dialog == nullptr) return false;
    if (receiver == dialog->windowHandle()) return true;
    for (QObject* o = receiver; o != nullptr; o = o->parent()) {
      if (o == dialog) return true;
    }
    return false;
  }

  std::vector<QPointer<QWidget>> dialogs_;
};

// The progress dialogs on the screen, oldest first.
std::vector<QPointer<QWidget>>& shown_dialogs() {
  static std::vector<QPointer<QWidget>> dialogs;
  return dialogs;
}

void forget_dialog(QWidget* dialog) {
  auto& dialogs = shown_dialogs();
  dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                               [dialog](const QPointer<QWidget>& d) { return d.isNull() || d == dialog; }),
                dialogs.end());
}

WindowId id_of(QWidget* widget) {
  return widget != nullptr ? static_cast<WindowId>(widget->winId()) : 0;
}

QWidget* widget_of(WindowId id) {
  return id != 0 ? QWidget::find(static_cast<WId>(id)) : nullptr;
}

// Dialog 130: a message, a fixed text, a progress bar and a Cancel button.
// It never closes itself: every way of asking it to stop (the button, the
// Enter and Escape keys, closing the window) is only noted for the command,
// which reads it after the frame in progress. The user sees at once that
// the stop was taken (Cancel disabled, a line that the exchange ends after
// the frame in progress), even while that frame waits for a silent line.
class ProgressDialog final : public QDialog {
 public:
  ProgressDialog()
      : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(control_name(kProgressDialogId));
    message_ = new QLabel(this);
    message_->setObjectName(control_name(kControlMessage));
    fixed_ = new QLabel(this);
    fixed_->setObjectName(control_name(kControlFixedText));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(control_name(kControlProgressBar));
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(control_name(kControlCancel));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { ask_to_stop(); });
    note_ = new QLabel(this);
    note_->setObjectName(control_name(kControlCancelNote));
    note_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(bar_);
    layout->addWidget(fixed_);
    layout->addWidget(note_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
  }

  void set_fields(const ProgressFields& fields) {
    setWindowTitle(display_text(fields.title));
    plcresources::fit_caption(this);
    message_->setText(display_text(fields.message));
    fixed_->setText(display_text(fields.fixed_text));
    cancel_->setText(display_text(fields.cancel_text));
    bar_->setRange(fields.low, fields.high);
    bar_->setValue(fields.position);
    note_->setText(display_text(fields.cancel_note));
    bar_->setVisible(fields.bar_shown);
    bar_->setEnabled(fields.bar_shown);
    cancel_shown_ = fields.cancel_shown;
    cancel_taken_ = fields.cancel_taken;
    show_stop_state();
  }

  bool take_cancel() {
    const bool asked = cancel_asked_;
    cancel_asked_ = false;
    return asked;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        ask_to_stop();
        event->accept();
        return;
      default:
        QDialog::keyPressEvent(event);
    }
  }
  void reject() override { ask_to_stop(); }
  void closeEvent(QCloseEvent* event) override {
    ask_to_stop();
    event->ignore();
  }

 private:
  void ask_to_stop() {
    cancel_asked_ = true;
    show_stop_state();
  }

  // A stop the command has taken, or one the user asked for that it has
  // not read yet, shows the same.
  void show_stop_state() {
    const bool taken = cancel_taken_ || cancel_asked_;
    cancel_->setVisible(cancel_shown_);
    cancel_->setEnabled(cancel_shown_ && !taken);
    if (note_->isHidden() != taken) return;
    note_->setVisible(taken);
    // Grown to the line's width when it takes more than the window has.
    if (isVisible()) resize(size().expandedTo(sizeHint()));
    repaint();
  }

  QLabel* message_;
  QLabel* fixed_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QLabel* note_;
  bool cancel_shown_ = true;
  bool cancel_taken_ = false;
  bool cancel_asked_ = false;
};

class QtProgressView final : public ProgressView {
 public:
  explicit QtProgressView(QWidget* parent) : dialog_(new ProgressDialog), parent_(parent) {}
  ~QtProgressView() override {
    forget_dialog(dialog_.data());
    delete dialog_.data();
  }

  void show(const ProgressFields& fields) override {
    if (!dialog_) return;
    dialog_->set_fields(fields);
    if (!dialog_->isVisible()) {
      // Placed once its texts give it its size.
      dialog_->adjustSize();
      centre();
      plcresources::keep_on_screen(dialog_);
      dialog_->show();
      forget_dialog(dialog_.data());
      shown_dialogs().emplace_back(dialog_.data());
    }
    dialog_->repaint();
  }

  bool pump() override {
    if (!dialog_) return false;
    {
      DialogOnlyFilter filter(dialog_);
      QCoreApplication::instance()->installEventFilter(&filter);
      QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
      QCoreApplication::instance()->removeEventFilter(&filter);
    }
    return dialog_ && dialog_->take_cancel();
  }

 private:
  void centre() {
    const QRect around = parent_ ? parent_->window()->frameGeometry()
                         : dialog_->screen() != nullptr ? dialog_->screen()->availableGeometry()
                                                        : QRect();
    if (!around.isValid()) return;
    QRect placed = dialog_->frameGeometry();
    placed.moveCenter(around.center());
    dialog_->move(placed.topLeft());
  }

  QPointer<ProgressDialog> dialog_;
  QPointer<QWidget> parent_;
};

class QtProgressUi final : public ProgressUi {
 public:
  WindowId dialog_parent(WindowId requested) override {
    if (QWidget* widget = widget_of(requested)) return id_of(widget);
    return id_of(QApplication::activeWindow());
  }

  WindowId window_owner(WindowId parent, WindowId task_window) override {
    for (const WindowId id : {parent, task_window}) {
      if (QWidget* widget = widget_of(id)) return id_of(widget->window());
    }
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? id_of(active->window()) : 0;
  }

  bool is_enabled(WindowId window) override {
    QWidget* widget = widget_of(window);
    return widget != nullptr && widget->isEnabled();
  }

  void set_enabled(WindowId window, bool enabled) override {
    if (QWidget* widget = widget_of(window)) widget->setEnabled(enabled);
  }

  std::unique_ptr<ProgressView> create_view(WindowId parent) override {
    return std::make_unique<QtProgressView>(widget_of(parent));
  }

  // The frame is sent and waited for on a thread of its own while this
  // thread goes on serving the progress windows as their pump does: they
  // paint, and their Cancel is taken and read after the frame. A send from
  // another thread, or with no window to serve, runs as it is.
  void serve_while(const std::function<void()>& work) override {
    forget_dialog(nullptr);
    const std::vector<QPointer<QWidget>> dialogs = shown_dialogs();
    QCoreApplication* application = QCoreApplication::instance();
    if (dialogs.empty() || application == nullptr || QThread::currentThread() != application->thread()) {
      work();
      return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread sender([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
      QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    {
      DialogOnlyFilter filter(dialogs);
      application->installEventFilter(&filter);
      // Again when something else ended the loop before the frame did.
      while (!done) loop.exec(QEventLoop::ExcludeSocketNotifiers);
      application->removeEventFilter(&filter);
    }
    sender.join();
    if (failure) std::rethrow_exception(failure);
  }
};

}  // namespace

ProgressUi* qt_progress_ui() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtProgressUi ui;
  return &ui;
}

}  // namespace plccmd
