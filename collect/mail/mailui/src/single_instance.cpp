#include "mailui/qt/single_instance.h"

#include <QApplication>

#include "qt_endpoint.h"

namespace mailui {

SingleInstance::SingleInstance(std::string name, platform::NamedMutex mutex)
    : name_(std::move(name)), mutex_(std::move(mutex)) {}

std::unique_ptr<SingleInstance> SingleInstance::take(std::string_view name) {
  auto mutex = platform::NamedMutex::open_or_create(name);
  if (!mutex) return nullptr;
  if (!mutex->created_new()) {
    // The running copy may still be starting: its endpoint then comes a
    // moment later, and this start ends all the same.
    const platform::EndpointId running = platform::find_endpoint(name, name);
    if (running != 0) (void)platform::post_message(running, kComeForward, 0, 0);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::string(name), std::move(*mutex)));
}

void SingleInstance::publish(QWidget* window, std::function<void()> brought) {
  // Without its endpoint the program still works; only a second start
  // cannot bring it forward.
  endpoint_ = plcresources::QtEndpoint::publish(
      name_, name_, [window, brought](const platform::IncomingMessage& message) -> std::int32_t {
        if (message.message == kComeForward) {
          bring_forward(window);
          if (brought) brought();
        }
        return 0;
      });
}

SingleInstance::~SingleInstance() = default;

void bring_forward(QWidget* window) {
  if (window == nullptr) return;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  if (QWidget* popup = QApplication::activeModalWidget(); popup != nullptr && popup != window) {
    popup->raise();
    popup->activateWindow();
  }
}

}  // namespace mailui
