// The self-placing progress window of an exchange that may fit in one
// frame: made only once a second frame is needed (and the record lets
// progress show), its bar at `position`, whatever unit the command counts in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "command_frame.h"
#include "command_texts.h"
#include "plccmd/progress.h"

namespace plccmd {

class LazyProgressWindow {
 public:
  LazyProgressWindow(const plclink::OpenRecord& open, CommandResources& resources, int title,
                     int message)
      : window_(&open, 0), show_(wants_progress(open, true)), title_(title), message_(message) {
    resources.load(open);
  }
  ~LazyProgressWindow() { window_.DestroyWindow(); }
  LazyProgressWindow(const LazyProgressWindow&) = delete;
  LazyProgressWindow& operator=(const LazyProgressWindow&) = delete;

  void open_once(std::int32_t range) {
    if (made_ || !show_) return;
    made_ = window_.Create(title_, message_, range);
    window_.RedrawWindow();
  }
  bool cancel_asked() { return made_ && window_.PumpMessage() == 1; }
  void advance(int) {
    if (!made_) return;
    window_.SetPos(static_cast<std::int32_t>(position));
    window_.RedrawWindow();
  }

  std::size_t position = 0;

 private:
  CProgressWnd window_;
  bool show_;
  int title_;
  int message_;
  bool made_ = false;
};

}  // namespace plccmd
