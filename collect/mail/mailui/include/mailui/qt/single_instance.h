// One running copy of a program: a named mutex made while the program
// runs, and an endpoint of the same name through which a second start asks
// the running window to come forward before it ends.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/endpoint.h"
#include "platform/sync.h"

namespace plcresources {
class QtEndpoint;
}

namespace mailui {

// The message that asks the running window to come forward.
inline constexpr std::uint32_t kComeForward = platform::kMsgUser + 0x102;

class SingleInstance {
 public:
  // This program's place, or nullptr when another copy runs (then that
  // copy has been asked to bring its window forward) or the mutex cannot
  // be made.
  static std::unique_ptr<SingleInstance> take(std::string_view name);
  ~SingleInstance();

  // Serves the endpoint on the Qt loop: a second start raises `window`,
  // restoring it when minimised, and then its active pop-up.
  // `brought` is called after each time (tests watch it).
  void publish(QWidget* window, std::function<void()> brought = {});

 private:
  SingleInstance(std::string name, platform::NamedMutex mutex);

  std::string name_;
  platform::NamedMutex mutex_;
  std::unique_ptr<plcresources::QtEndpoint> endpoint_;
};

// Brings `window` to the front: restored when minimised, raised, activated,
// and then its active modal pop-up above it.
void bring_forward(QWidget* window);

}  // namespace mailui
