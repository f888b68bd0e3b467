#include "notice_window.h"

#include <mutex>

#include "commonlib/list_control.h"

#if COMMONLIB_WITH_QT
#include "qt/qt_user_interface.h"
#endif

namespace commonlib {
namespace {

// Without a display there is nobody to ask: the question is cancelled and
// no notice window can be made.
class HeadlessUserInterface final : public UserInterface {
 public:
  Answer ask_yes_no_cancel(std::uint32_t, std::string_view, std::string_view) override {
    return Answer::cancel;
  }
  bool open_notice(std::uint32_t) override { return false; }
  void update_notice(const NoticeState&) override {}
  void close_notice() override {}
};

std::mutex g_mutex;
UserInterface* g_installed = nullptr;

}  // namespace

void NoticeWindow::show(UserInterface& ui, std::uint32_t owner, std::string_view text,
                        const char* caption) {
  if (!open_) {
    if (!ui.open_notice(owner)) return;
    open_ = true;
    state_ = NoticeState{};
  }
  state_.text = text;
  if (caption != nullptr) state_.caption = caption;
  ui.update_notice(state_);
}

bool NoticeWindow::destroy(UserInterface& ui) {
  if (!open_) return false;
  ui.close_notice();
  open_ = false;
  return true;
}

void NoticeWindow::forget() { open_ = false; }

NoticeWindow& notice_window() {
  static NoticeWindow window;
  return window;
}

UserInterface& active_user_interface() {
  std::lock_guard lock(g_mutex);
  if (g_installed != nullptr) return *g_installed;
#if COMMONLIB_WITH_QT
  if (UserInterface* qt = qt_user_interface()) return *qt;
#endif
  static HeadlessUserInterface headless;
  return headless;
}

// Defined here, so that the library itself holds the interface's vtable
// and type information for every program that implements it.
UserInterface::~UserInterface() = default;
ListControl::~ListControl() = default;

void set_user_interface(UserInterface* ui) {
  std::lock_guard lock(g_mutex);
  g_installed = ui;
  notice_window().forget();
}

}  // namespace commonlib
