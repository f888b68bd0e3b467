// The process's notice window as commonlib keeps it: whether it exists and
// what it shows. The window itself belongs to the active UserInterface.
#pragma once

#include <cstdint>
#include <string_view>

#include "commonlib/user_interface.h"

namespace commonlib {

class NoticeWindow {
 public:
  // Makes the window on first use (nothing happens when it cannot be
  // made), then shows `text` and, when given, `caption` as its title.
  void show(UserInterface& ui, std::uint32_t owner, std::string_view text, const char* caption);
  // True when there was a window to destroy.
  bool destroy(UserInterface& ui);
  // Drops the window without asking the interface (it is being replaced).
  void forget();

  bool is_open() const { return open_; }
  const NoticeState& state() const { return state_; }

 private:
  bool open_ = false;
  NoticeState state_;
};

// The interface in use: the installed one, else Qt windows when the
// program runs a Qt application, else the headless form.
UserInterface& active_user_interface();
NoticeWindow& notice_window();

}  // namespace commonlib
