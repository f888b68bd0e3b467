// One open editor window per library, across every process of the user:
// a named mutex held while the window is open, and an endpoint through
// which a second call brings that window to the front. Both are named
// after the editor's window class.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/sync.h"

namespace plcresources {
class QtEndpoint;
}

namespace editorkit {

// The message that asks the open window to come to the front.
inline constexpr std::uint32_t kBringToFront = platform::kMsgUser + 0x101;

class SingleInstance {
 public:
  // The place of the editor, or nullptr when its window is open already
  // (in this process or another).
  static std::unique_ptr<SingleInstance> take(std::string_view window_class);
  // Asks the open window of `window_class` to come to the front.
  static void bring_open_window_to_front(std::string_view window_class);

  ~SingleInstance();
  // Publishes the endpoint, served on the Qt loop of this thread.
  void publish(std::function<void()> bring_to_front);
  std::uint32_t endpoint_id() const;

 private:
  SingleInstance(std::string window_class, platform::NamedMutex mutex);

  std::string class_;
  platform::NamedMutex mutex_;
  std::unique_ptr<plcresources::QtEndpoint> endpoint_;
};

}  // namespace editorkit
