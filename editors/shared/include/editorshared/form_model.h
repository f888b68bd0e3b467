// A modal form of a settings editor without its widgets: the busy flag
// that keeps its commands from running inside one another, its status
// line, the control the model wants the focus on, and the text a box held
// when it got the focus (Esc puts it back). The input window's page model
// and the editors' own forms (overall settings and the like) build on it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editorshared/session.h"
#include "editorshared/status_line.h"
#include "platform/result.h"

namespace editorshared {

// A control the model wants the focus on (its object name), its text
// selected or not.
struct FocusRequest {
  std::string control;
  bool select_all = false;
};

class FormModel {
 public:
  FormModel(EditorSession& session, std::string caption);
  virtual ~FormModel() = default;
  FormModel(const FormModel&) = delete;
  FormModel& operator=(const FormModel&) = delete;

  // Called whenever fields, status or focus changed.
  void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }

  // The window's close: true when it closes.
  virtual bool close() = 0;

  bool busy() const { return busy_; }
  const StatusLine& status() const { return status_; }
  const std::string& caption() const { return caption_; }
  EditorSession& session() const { return session_; }
  std::optional<FocusRequest> take_focus_request();

  // The text a box held when it got the focus; Esc puts it back.
  void keep_text(std::string text) { kept_text_ = std::move(text); }
  const std::string& kept_text() const { return kept_text_; }

 protected:
  // One command at a time: false when one runs already.
  bool begin();
  // The command ended: the view shows what it left.
  void end();
  void show_status(std::string text, StatusColour colour);
  void clear_status() { show_status({}, StatusColour::blue); }
  void request_focus(std::string control, bool select_all);
  const std::string& text(Table table, std::size_t index) const {
    return session_.messages.text(table, index);
  }
  // LastErrorText of an unexpected failure, in red.
  void show_failure(std::string_view procedure, const platform::Error& error);
  // The question whether to drop a refused form's changes (MessageBox
  // entry `question`, Yes and No): true for Yes.
  bool discard_asked(std::size_t question);
  void notify();

 private:
  EditorSession& session_;
  std::string caption_;
  bool busy_ = false;
  StatusLine status_;
  std::optional<FocusRequest> focus_;
  std::string kept_text_;
  std::function<void()> observer_;
};

}  // namespace editorshared
