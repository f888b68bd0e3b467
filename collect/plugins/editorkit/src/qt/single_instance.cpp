#include "qt/single_instance.h"

#include <mutex>
#include <set>

#include "qt_endpoint.h"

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

SingleInstance::SingleInstance(std::string window_class, platform::NamedMutex mutex)
    : class_(std::move(window_class)), mutex_(std::move(mutex)) {}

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
  // Without its endpoint the window still works; only a second call
  // cannot bring it to the front.
  endpoint_ = plcresources::QtEndpoint::publish(
      class_, class_, [bring_to_front](const platform::IncomingMessage& message) -> std::int32_t {
        if (message.message == kBringToFront) bring_to_front();
        return 0;
      });
}

std::uint32_t SingleInstance::endpoint_id() const { return endpoint_ ? endpoint_->id() : 0; }

SingleInstance::~SingleInstance() {
  endpoint_.reset();
  mutex_.release();
  std::lock_guard lock(open_here_lock);
  open_here().erase(class_);
}

}  // namespace editorkit
