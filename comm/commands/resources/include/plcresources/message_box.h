// Message boxes of the communication programs go through this interface, so
// that the programs run without a display: the default writes the text to
// standard error; a windowed program (or a test) puts its own in place.
// Texts are in the resource files' code page (CP932, of which ASCII is a
// part).
#pragma once

#include <string_view>

namespace plcresources {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // A box with an OK button only; returns when the user has seen it.
  virtual void show_ok(std::string_view text) = 0;
};

// The box this program shows its messages in.
MessageBox& message_box();
// Puts `box` in place (not owned; it must outlive its use); nullptr brings
// back the headless default.
void set_message_box(MessageBox* box);

}  // namespace plcresources
