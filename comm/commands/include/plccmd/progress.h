// The two progress windows of the multi-frame commands, as state without
// widgets; the window itself is a ProgressView of the ProgressUi in use.
// Neither runs a loop of its own: the command's frame loop drives them,
// once per frame. A cancel never closes the window: it sets a flag (or a
// state) that the command reads after the frame in progress.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "plccmd/export.h"
#include "plccmd/progress_ui.h"
#include "plclink/records.h"

namespace plccmd {

// Dialog 130 and its controls.
inline constexpr int kProgressDialogId = 130;
inline constexpr int kControlCancel = 2;
inline constexpr int kControlProgressBar = 1010;
inline constexpr int kControlMessage = 1011;
inline constexpr int kControlFixedText = 65535;
inline constexpr int kControlCancelFlag = 1013;
// The line shown once a stop is taken: the exchange ends after the frame
// in progress.
inline constexpr int kControlCancelNote = 1012;

// The progress dialog a command opens over a parent it has disabled.
class PLCCMD_CXX_API CProgressDlg {
 public:
  explicit CProgressDlg(WindowId parent, ProgressUi& ui = progress_ui());
  ~CProgressDlg();
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  // Makes the window on the parent (shown at once); false when no window
  // can be made, in which case the object keeps its state all the same.
  bool Create();
  void DestroyWindow();
  bool has_window() const { return view_ != nullptr; }

  void SetWindowText(std::string_view title);
  // Sets the message and the cancel flag back to 0 (Cancel usable again),
  // and shows them.
  void SetMessage(std::string_view text);
  void SetRange(std::int32_t low, std::int32_t high);
  void SetPos(std::int32_t position);
  void StepBy(std::int32_t delta);
  // Serves the window's pending input once; a request to stop calls
  // OnCancel.
  void PumpMessage();
  // Sets the cancel flag and shows it (the Cancel button disabled, the
  // line that the exchange ends after the frame in progress); the dialog
  // stays open.
  void OnCancel();
  void HideCancel();
  void HideProgressBar();
  // Shows the fields now.
  void RedrawWindow();

  WindowId parent() const { return parent_; }
  // 0 = go on, 1 = the user asked to stop.
  std::int16_t cancel_flag() const { return cancel_flag_; }
  const ProgressFields& fields() const { return fields_; }

 private:
  void show();

  ProgressUi& ui_;
  WindowId parent_;
  ProgressFields fields_;
  std::int16_t cancel_flag_ = 0;
  std::unique_ptr<ProgressView> view_;
};

// The self-placing progress window with a pump of its own, centred on its
// owner.
class PLCCMD_CXX_API CProgressWnd {
 public:
  enum State : int { kRunning = 0, kCancelled = 2, kDestroyed = 3 };

  // The owner: `parent` when it is a live window, else the record's task
  // window, else the application's top window.
  CProgressWnd(const plclink::OpenRecord* record, WindowId parent,
               ProgressUi& ui = progress_ui());
  ~CProgressWnd();
  CProgressWnd(const CProgressWnd&) = delete;
  CProgressWnd& operator=(const CProgressWnd&) = delete;

  // Makes the window with the strings `title_id` and `message_id` and the
  // range 0 .. range at position 0; false when no window can be made.
  bool Create(int title_id, int message_id, std::int32_t range);
  void SetPos(std::int32_t position);
  // Repaints the window and its progress bar at once.
  void RedrawWindow();
  // 1 when the user cancelled (the window is then gone), else 0; 0 without
  // a window.
  int PumpMessage();
  // With a window: ends it, state 2.
  void OnCancel();
  // Destroys the window: state 0 becomes 3 and the owner is enabled.
  void DestroyWindow();

  WindowId owner() const { return owner_; }
  int state() const { return state_; }
  bool has_window() const { return view_ != nullptr; }
  const ProgressFields& fields() const { return fields_; }

 private:
  ProgressUi& ui_;
  WindowId owner_ = 0;
  int state_ = kRunning;
  bool created_ = false;
  ProgressFields fields_;
  std::unique_ptr<ProgressView> view_;
};

}  // namespace plccmd
