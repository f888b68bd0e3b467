/*
 * Two progress windows drawn through a ProgressUi. CProgressDlg keeps everything it shows in a
 * ProgressFields and passes the whole set to its view after every change. CProgressWnd does the
 * same for a window made with a title, message and range, and on destruction re-enables its owner
 * window. A missing view turns drawing into a no-op, so both work when create_view returns null,
 * as the headless UI does. A cancel is detected only when PumpMessage sees pump() return true.
 */
#include "plccmd/progress.h"

#include "command_texts.h"
#include "plclink/blocks_api.h"

namespace plccmd {
namespace {

// The texts of the dialog's template, from the resources loaded when the
// window is made.
void take_template_texts(ProgressFields& fields) {
  fields.fixed_text = progress_control_text(kControlFixedText);
  fields.cancel_text = progress_control_text(kControlCancel);
  fields.cancel_note = progress_control_text(kControlCancelNote);
}

ProgressFields dialog_fields() {
  ProgressFields fields;
  take_template_texts(fields);
  return fields;
}

WindowId task_window_of(const plclink::OpenRecord* record) {
  // No record, or task number 0, means there is no task window, and 0 is passed as the owner hint.
  if (record == nullptr || record->task_number == 0) return 0;
  const plclink::TaskBlock* block = QorTaskGetDataHandle(record->task_number);
  return block != nullptr ? block->task_window : 0;
}

}  // namespace

// --- CProgressDlg

CProgressDlg::CProgressDlg(WindowId parent, ProgressUi& ui)
    : ui_(ui), parent_(parent), fields_(dialog_fields()) {}

// Destroying the object drops its view.
CProgressDlg::~CProgressDlg() { DestroyWindow(); }

bool CProgressDlg::Create() {
  take_template_texts(fields_);
  // The view is made once; a second Create reuses it and only redraws.
  if (view_ == nullptr) view_ = ui_.create_view(parent_);
  show();
  return view_ != nullptr;
}

void CProgressDlg::DestroyWindow() { view_.reset(); }

void CProgressDlg::SetWindowText(std::string_view title) {
  fields_.title = title;
  show();
}

void CProgressDlg::SetMessage(std::string_view text) {
  fields_.message = text;
  // A new message clears a cancel already taken, so each cancel belongs to the current message.
  cancel_flag_ = 0;
  fields_.cancel_taken = false;
  show();
}

void CProgressDlg::SetRange(std::int32_t low, std::int32_t high) {
  fields_.low = low;
  fields_.high = high;
  show();
}

void CProgressDlg::SetPos(std::int32_t position) {
  fields_.position = position;
  show();
}

// The step is added to the stored position with no clamping to the range.
void CProgressDlg::StepBy(std::int32_t delta) { SetPos(fields_.position + delta); }

void CProgressDlg::PumpMessage() {
  // pump() returning true means the user asked to stop.
  if (view_ != nullptr && view_->pump()) OnCancel();
}

void CProgressDlg::OnCancel() {
  cancel_flag_ = 1;
  fields_.cancel_taken = true;
  show();
}

void CProgressDlg::HideCancel() {
  fields_.cancel_shown = false;
  show();
}

void CProgressDlg::HideProgressBar() {
  fields_.bar_shown = false;
  show();
}

void CProgressDlg::RedrawWindow() { show(); }

void CProgressDlg::show() {
  if (view_ != nullptr) view_->show(fields_);
}

// --- CProgressWnd

CProgressWnd::CProgressWnd(const plclink::OpenRecord* record, WindowId parent, ProgressUi& ui)
    : ui_(ui), owner_(ui.window_owner(parent, task_window_of(record))), fields_(dialog_fields()) {}

CProgressWnd::~CProgressWnd() { DestroyWindow(); }

bool CProgressWnd::Create(int title_id, int message_id, std::int32_t range) {
  if (view_ == nullptr) view_ = ui_.create_view(owner_);
  if (view_ == nullptr) return false;
  // Set only after a view exists, so DestroyWindow does nothing for a window that was never made.
  created_ = true;
  take_template_texts(fields_);
  fields_.title = command_string(title_id);
  fields_.message = command_string(message_id);
  // The range always starts at 0 and the position at 0.
  fields_.low = 0;
  fields_.high = range;
  fields_.position = 0;
  view_->show(fields_);
  return true;
}

void CProgressWnd::SetPos(std::int32_t position) {
  fields_.position = position;
  if (view_ != nullptr) view_->show(fields_);
}

void CProgressWnd::RedrawWindow() {
  if (view_ != nullptr) view_->show(fields_);
}

int CProgressWnd::PumpMessage() {
  // Returns 1 only when the pump reports a cancel, and 0 otherwise, including when there is no
  // view.
  if (view_ == nullptr || !view_->pump()) return 0;
  OnCancel();
  return 1;
}

void CProgressWnd::OnCancel() {
  // A second cancel, after the view is gone, changes nothing.
  if (view_ == nullptr) return;
  // The cancel ends the window; its destruction with the command still
  // gives the owner back.
  view_.reset();
  state_ = kCancelled;
}

void CProgressWnd::DestroyWindow() {
  if (!created_) return;
  created_ = false;
  view_.reset();
  // A cancelled state is kept; only a running window becomes destroyed.
  if (state_ == kRunning) state_ = kDestroyed;
  // The owner is enabled again even after a cancel has already dropped the view.
  if (owner_ != 0) ui_.set_enabled(owner_, true);
}

}  // namespace plccmd
