// The boxes the editors show and the wait window around long work, behind
// one small interface: Qt's message boxes in a program with a
// QApplication, a scripted one in the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace editorkit {

enum class Answer { ok, yes, no, cancel };
enum class Icon { none, information, question, warning, error };
enum class Buttons { ok, yes_no, yes_no_cancel };

struct Box {
  std::string caption;  // empty: none
  std::string text;     // 8-bit, in the Japanese code page like the files
  Icon icon = Icon::none;
  Buttons buttons = Buttons::ok;
  bool default_no = false;
  std::string name;  // the box's object name, for tests ("W_VERSION", ...)
};

class Prompts {
 public:
  virtual ~Prompts();
  // Shows the box over the editor's window (or its owner) and returns the
  // button pressed; Answer::ok for a box with OK alone.
  virtual Answer show(const Box& box) = 0;
  // Runs `work` behind a small window that shows `text` until it is done.
  virtual void busy(std::string_view caption, std::string_view text,
                    const std::function<void()>& work);
};

// The prompts in use: the installed ones, else Qt's when a QApplication
// runs, else a silent form that answers No (Cancel where there is one).
Prompts& prompts();
// Installs `p` (nullptr: back to the default); the caller keeps it alive.
void set_prompts(Prompts* p);

// The boxes of the contract.
Box version_box(std::string_view file_version);
Box repeated_box();
Box error_box(std::string_view text);  // no caption, the error icon

}  // namespace editorkit
