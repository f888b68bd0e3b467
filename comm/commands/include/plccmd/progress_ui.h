// The windowing side of the progress windows. The commands and the window
// classes (progress.h) hold the state; a ProgressUi makes the windows and
// answers for the caller's windows. Programs with a Qt application get Qt
// windows; a program without a display, and the tests, get the headless
// form (no window, nothing to cancel) unless they put their own in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plccmd/export.h"

namespace plccmd {

// A window as the records store it (the parent window of an OpenRecord, the
// task window); 0 stands for none, i.e. the desktop.
using WindowId = std::uint32_t;

// Everything a progress window shows. Texts are 8-bit in the resource
// files' code page; the view converts them for display.
struct ProgressFields {
  std::string title;
  std::string message;       // the command's message (control 1011)
  std::string fixed_text;    // "please wait" (control 65535)
  std::string cancel_text;   // the Cancel button's caption (control 2)
  std::string cancel_note;   // "ends after the frame in progress" (control 1012)
  std::int32_t low = 0;      // progress bar (control 1010)
  std::int32_t high = 100;
  std::int32_t position = 0;
  bool cancel_shown = true;
  bool bar_shown = true;
  // The user's stop is taken: Cancel is disabled and the note shown.
  bool cancel_taken = false;
};

// One window of dialog 130.
class PLCCMD_CXX_API ProgressView {
 public:
  virtual ~ProgressView();
  // Shows the fields and repaints at once.
  virtual void show(const ProgressFields& fields) = 0;
  // Serves the window's pending input, at most what the user did since the
  // last call; true when the user asked to stop (the Cancel button, or
  // Enter, Escape or Space on the window). The window stays open. A window
  // that takes the user's stop while the command waits for a frame shows
  // it taken at once, as `cancel_taken` does, without waiting for this
  // call.
  virtual bool pump() = 0;
};

class PLCCMD_CXX_API ProgressUi {
 public:
  virtual ~ProgressUi();
  // The window a command's progress dialog goes over: `requested` when it
  // is a live window, else the application's active window, else 0.
  virtual WindowId dialog_parent(WindowId requested) = 0;
  // The owner of a self-placing progress window: `parent` when it is a live
  // window, else `task_window` when it is one, else the top-level window of
  // the application's active window, else 0.
  virtual WindowId window_owner(WindowId parent, WindowId task_window) = 0;
  virtual bool is_enabled(WindowId window) = 0;
  virtual void set_enabled(WindowId window, bool enabled) = 0;
  // Makes a window of dialog 130 centred on `parent` (0: on the screen);
  // nullptr when no window can be made.
  virtual std::unique_ptr<ProgressView> create_view(WindowId parent) = 0;
  // Runs `work` (one frame's send and wait) to its end. While a progress
  // window is on the screen, a windowing interface keeps serving it
  // meanwhile, so that it paints and takes its Cancel even while the line
  // does not answer; the default simply runs it.
  virtual void serve_while(const std::function<void()>& work);
};

// The interface in use: the one put in place, else Qt windows when the
// program runs a Qt application, else the headless form.
PLCCMD_CXX_API ProgressUi& progress_ui();
// Puts `ui` in place for every later command (not owned; nullptr goes back
// to the default).
PLCCMD_CXX_API void set_progress_ui(ProgressUi* ui);

}  // namespace plccmd
