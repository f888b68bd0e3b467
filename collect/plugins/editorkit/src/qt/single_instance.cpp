#include "qt/single_instance.h"

#include <mutex>
#include <set>

namespace editorkit {
namespace {

// The mutex is recursive for its owner thread, so the windows of this
// process are also counted here: a second call from the window's own
// thread (while its loop runs) finds it.
std::mutex open_here_lock;
std::set<std::string>& open_here() {
  static std::set<std::string> classes;
  return classes;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::take(std::string_view window_class) {
  const std::string name(window_class);
  {
    std::lock_guard lock(open_here_lock);
    if (!open_here().insert(name).second) return nullptr;
  }
  auto mutex = platform::NamedMutex::open_or_create(name);
  const platform::WaitResult got = mutex ? mutex->try_lock() : platform::WaitResult::failed;
  if (got != platform::WaitResult::signalled && got != platform::WaitResult::abandoned) {
    std::lock_guard lock(open_here_lock);
    open_here().erase(name);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(name, std::move(*mutex)));
}

void SingleInstance::bring_open_window_to_front(std::string_view window_class) {
  const platform::EndpointId id = platform::find_endpoint(window_class, window_class);
  if (id != 0) (void)platform::post_message(id, kBringToFront, 0, 0);
}

void SingleInstance::publish(std::function<void()> bring_to_front) {
  auto endpoint = platform::Endpoint::publish(
      class_, class_, loop_,
      [bring_to_front](const platform::IncomingMessage& message) -> std::int32_t {
        if (message.message == kBringToFront) bring_to_front();
        return 0;
      });
  // Without its endpoint the window still works; only a second call
  // cannot bring it to the front.
  if (!endpoint) return;
  endpoint_ = std::move(*endpoint);
  notifier_ = std::make_unique<QSocketNotifier>(loop_.fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { loop_.dispatch(0); });
}

SingleInstance::~SingleInstance() {
  notifier_.reset();
  endpoint_.reset();
  mutex_.release();
  std::lock_guard lock(open_here_lock);
  open_here().erase(class_);
}

}  // namespace editorkit
