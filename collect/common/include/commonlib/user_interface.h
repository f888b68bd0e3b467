// The windows commonlib shows: a Yes/No/Cancel question and a modeless
// notice window. Programs with a Qt application get Qt windows by default;
// a program without one (and every test) gets a headless form that answers
// Cancel and shows no notice, unless it installs its own implementation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commonlib/export.h"

namespace commonlib {

enum class Answer { yes, no, cancel };

// What the notice window shows. Texts are 8-bit as in the message files
// (the Japanese code page); implementations convert them for display.
struct NoticeState {
  std::string caption = "Message Window";
  std::string text;
};

class COMMONLIB_CXX_API UserInterface {
 public:
  virtual ~UserInterface();

  // A question box with the question icon and sound, owned by `owner` (an
  // endpoint id or 0).
  virtual Answer ask_yes_no_cancel(std::uint32_t owner, std::string_view caption,
                                   std::string_view text) = 0;
  // The same question with its buttons in `language` (a LanguageCode);
  // by default the question above.
  virtual Answer ask_yes_no_cancel_in(std::uint32_t owner, std::string_view caption, std::string_view text,
                                      std::int16_t /*language*/) {
    return ask_yes_no_cancel(owner, caption, text);
  }

  // The notice window, one per process: made once (false when it cannot be
  // made), then shown, raised and painted at once on every update, and
  // finally destroyed.
  virtual bool open_notice(std::uint32_t owner) = 0;
  virtual void update_notice(const NoticeState& state) = 0;
  virtual void close_notice() = 0;
};

// Installs `ui` for every later call (nullptr goes back to the default).
// The caller keeps it alive while installed. A notice window of the previous
// implementation is forgotten.
COMMONLIB_CXX_API void set_user_interface(UserInterface* ui);

}  // namespace commonlib
