// The message boxes of maillink go through this interface, so that the
// library works without a display: the default writes the caption and the
// text to standard error; a windowed program (or a test) puts its own in
// place. Texts are 8-bit (ASCII, or the Japanese code page).
#pragma once

#include <string_view>

#include "maillink/export.h"

namespace maillink {

class MAILLINK_CXX_API MessageBox {
 public:
  virtual ~MessageBox() = default;
  // A box with an OK button only; returns when the user has seen it.
  virtual void show_ok(std::string_view caption, std::string_view text) = 0;
};

// Puts `box` in place (not owned; it must outlive its use); nullptr brings
// back the default.
MAILLINK_CXX_API void set_message_box(MessageBox* box);

}  // namespace maillink
