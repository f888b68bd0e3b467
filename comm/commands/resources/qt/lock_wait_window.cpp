#include "lock_wait_window.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "window_fit.h"

namespace plcresources {
namespace {

constexpr int kJapanese = 0;
// How often the window's thread looks whether the wait has ended.
constexpr int kLookMs = 20;

QWidget* owner_window() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  // A program that waits before its window was activated (its first load).
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && !w->windowTitle().isEmpty()) return w;
  }
  return nullptr;
}

// Escape and the close box give the wait up as Cancel does; the window
// goes only when the wait has ended.
class WaitWindow final : public QDialog {
 public:
  WaitWindow(QWidget* owner, platform::LockWait& wait, int language)
      : QDialog(owner), wait_(wait) {
    setObjectName(kLockWaitWindow);
    setWindowModality(Qt::ApplicationModal);
    const bool japanese = language == kJapanese;
    QString caption = owner != nullptr ? owner->windowTitle() : QString();
    if (caption.isEmpty()) caption = japanese ? QString::fromUtf8("待機中") : QStringLiteral("Waiting");
    setWindowTitle(caption);
    auto* text = new QLabel(lock_wait_text(QString::fromStdString(wait.file_name()), language), this);
    text->setObjectName(kLockWaitText);
    cancel_ = new QPushButton(japanese ? QString::fromUtf8("ｷｬﾝｾﾙ") : QStringLiteral("Cancel"), this);
    cancel_->setObjectName(kLockWaitCancel);
    cancel_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    fit_caption(this);
  }

  void reject() override {
    wait_.cancel();
    cancel_->setEnabled(false);
  }

 private:
  platform::LockWait& wait_;
  QPushButton* cancel_;
};

}  // namespace

QString lock_wait_text(const QString& file_name, int language) {
  if (language == kJapanese) {
    return QString::fromUtf8("%1 の解放を待っています（他のプログラムが使用中）").arg(file_name);
  }
  return QStringLiteral("Waiting for %1 (held by another program)").arg(file_name);
}

LockWaitWindows::LockWaitWindows(std::function<int()> language)
    : language_(std::move(language)), scope_(this) {}

LockWaitWindows::~LockWaitWindows() = default;

void LockWaitWindows::present(platform::LockWait& wait) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || QThread::currentThread() != application->thread()) {
    // No window to keep alive here: the caller waits for the end itself.
    return;
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QTimer look;
  look.setInterval(kLookMs);
  if (!wait.ended()) {
    // Painting goes on; what the user does waits until the window shows.
    QEventLoop quiet;
    QObject::connect(&look, &QTimer::timeout, &quiet, [&] {
      if (wait.ended()) quiet.quit();
    });
    QTimer::singleShot(kLockWaitQuietMs, &quiet, &QEventLoop::quit);
    look.start();
    quiet.exec(QEventLoop::ExcludeUserInputEvents);
    look.disconnect();
  }
  if (!wait.ended()) {
    WaitWindow window(owner_window(), wait, language_ ? language_() : 1);
    QObject::connect(&look, &QTimer::timeout, &window, [&] {
      if (wait.ended()) window.done(QDialog::Accepted);
    });
    look.start();
    window.exec();
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace plcresources
