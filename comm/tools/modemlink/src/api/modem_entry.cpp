/*
 * Holds the library's state between calls. The help callback is read and written under one mutex.
 * library_window creates a liveness token on its first call and returns its id from then on, or 0
 * when it could not be created.
 */
#include "api/modem_entry.h"

#include <memory>
#include <mutex>

#include "platform/endpoint.h"

namespace modemlink {
namespace {

std::mutex g_state_mutex;
HelpCallback g_help = nullptr;

}  // namespace

HelpCallback help_callback() {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_help;
}

void set_help_callback(HelpCallback callback) {
  std::lock_guard<std::mutex> lock(g_state_mutex);
  g_help = callback;
}

std::uint32_t library_window() {
  // The static is made once, on the first call, and a failed creation is kept, so every later call
  // also returns 0.
  static const std::unique_ptr<platform::LivenessToken> token = [] {
    auto made = platform::LivenessToken::create();
    return made ? std::move(made.value()) : nullptr;
  }();
  return token != nullptr ? token->id() : 0;
}

}  // namespace modemlink
