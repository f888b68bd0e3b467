/*
 * Gives the real tick count, local time and sleeper through platform calls, prints each box to
 * standard error converted from CP932 to UTF-8, and answers every question with OK.
 */
#include "app/environment.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace tavro {

void Environment::end_now(int code) {
  // _Exit runs no destructors or atexit handlers, so every open C stream is flushed first; nothing
  // else is cleaned up.
  std::fflush(nullptr);
  std::_Exit(code);
}

std::uint32_t HeadlessEnvironment::tick() { return platform::tick_count(); }
platform::LocalTime HeadlessEnvironment::now() { return platform::local_time(); }
void HeadlessEnvironment::sleep(std::uint32_t ms) { platform::sleep_ms(ms); }

void HeadlessEnvironment::error_box(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", platform::cp932_to_utf8_lossy(caption).c_str(),
               platform::cp932_to_utf8_lossy(text).c_str());
  std::fflush(stderr);
}

bool HeadlessEnvironment::question_box(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s (answered OK)\n", platform::cp932_to_utf8_lossy(caption).c_str(),
               platform::cp932_to_utf8_lossy(text).c_str());
  std::fflush(stderr);
  return true;
}

}  // namespace tavro
