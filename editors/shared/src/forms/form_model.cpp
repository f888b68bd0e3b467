/*
 * Shared state of one form: a busy flag that lets one action run at a time, a status line, a
 * pending focus request, and an observer callback for the view. Actions call begin, do their work,
 * then call end, which clears busy and notifies the observer. A status change also notifies at
 * once.
 */
#include "editorshared/form_model.h"

namespace editorshared {

FormModel::FormModel(EditorSession& session, std::string caption)
    : session_(session), caption_(std::move(caption)) {}

bool FormModel::begin() {
  // Returns false while another action runs; the caller must then skip its work and must not call
  // end.
  if (busy_) return false;
  busy_ = true;
  return true;
}

void FormModel::end() {
  busy_ = false;
  notify();
}

void FormModel::notify() {
  if (observer_) observer_();
}

void FormModel::show_status(std::string text, StatusColour colour) {
  status_ = StatusLine{std::move(text), colour};
  notify();
}

void FormModel::request_focus(std::string control, bool select_all) {
  // No notify here: the view collects the request through take_focus_request.
  focus_ = FocusRequest{std::move(control), select_all};
}

std::optional<FocusRequest> FormModel::take_focus_request() {
  std::optional<FocusRequest> focus = std::move(focus_);
  // Resetting after the move makes sure focus_ is empty, so each request is handed out once.
  focus_.reset();
  return focus;
}

void FormModel::show_failure(std::string_view procedure, const platform::Error& error) {
  show_status(session_.messages.compose_error(procedure, error), StatusColour::red);
}

bool FormModel::discard_asked(std::size_t question) {
  const Answer answer = session_.prompts.ask(
      Prompt{text(Table::message_box, question), caption_, Icon::question, Buttons::yes_no});
  return answer == Answer::yes;
}

}  // namespace editorshared
