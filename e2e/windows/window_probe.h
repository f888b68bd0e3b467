// Plays the user of one window of the table: waits for the window to show
// (most run modally inside their entry point), checks it against the rules,
// does what grows or changes it and checks it again, then closes it as the
// user does and notes whether it went. Every check saves the window's
// picture, so that a failure can be looked at.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window_rules.h"

class QWidget;

namespace windows_test {

// What the user does on a shown window, and the name of the state it
// brings (the window is checked again in that state).
struct Step {
  std::string stage;
  std::function<void(QWidget*)> act;
};

// Steps the rows share: a click on the button, or the command (a menu or
// tool bar action) named `id` of the window.
Step press(const char* stage, int id);
Step command(const char* stage, int id);

// The answer No to a question box: what asked closes without saving.
void answer_no(QWidget* box);

// Lets the window's program run until the window has gone by itself (a
// wait or hang-up window whose work is done), a minute at the most.
void wait_until_gone(QWidget* window);

class WindowProbe {
 public:
  WindowProbe(std::string row, Language language, std::filesystem::path pictures);
  ~WindowProbe();
  WindowProbe(const WindowProbe&) = delete;
  WindowProbe& operator=(const WindowProbe&) = delete;

  Language language() const { return language_; }
  // The suite's language code of the run (0 Japanese, 1 English).
  std::int16_t language_code() const { return language_ == Language::japanese ? 0 : 1; }

  // From now on, the first window named `name` (its object name, or
  // "QMessageBox" for any message box) that shows is checked, goes
  // through `steps` and is closed by its close button. Returns at once;
  // the window may show later, in a modal loop of the entry point.
  // `answer`, when given, closes it in place of the close button (a
  // question whose close button keeps what asked it).
  void expect_window(const QString& name, std::vector<Step> steps = {},
                     std::function<void(QWidget*)> answer = {});

  // A window the test has made and shown itself (a main window): checked,
  // taken through `steps` and closed.
  void check_and_close(QWidget* window, std::vector<Step> steps = {},
                       const std::function<void(QWidget*)>& answer = {});

  // The row's program has texts of one language whatever the run's (the
  // main program's and the mail editor's are English): its windows are
  // checked in that language, and the run's language is the desktop's
  // (UserLanguage) alone.
  void speaks_only(Language language) { spoken_ = language; }

  // From now on every window of the row is also checked, when it shows,
  // to open at its natural size (check_natural_size).
  void keep_natural_size() { natural_size_ = true; }

  // From now on every window of the row is also checked against `rule`,
  // a rule that needs what the row knows of its windows.
  void also_check(std::function<std::vector<Finding>(QWidget*)> rule) {
    rules_.push_back(std::move(rule));
  }

  // Checks `window` as it stands now under the name `stage`.
  void check(QWidget* window, const std::string& stage);
  // Checks a shown window in the middle of a step (while a call is under
  // way) as after a step: given the input first, as a window manager
  // gives it, and with its frame and place waited for.
  void look_at(QWidget* window, const std::string& stage);

  // Lets the toolkit deliver what is pending (painting, layouts).
  static void settle();

  // What the rules found, one line each; and the windows expected that
  // never showed.
  const std::vector<std::string>& findings() const { return findings_; }
  int windows_checked() const { return checked_; }
  int windows_missing() const;

 private:
  struct Expectation;
  void take(QWidget* window, const std::vector<Step>& steps, bool modal,
            const std::function<void(QWidget*)>& answer = {});
  void note(const std::string& stage, const Finding& finding);

  std::string row_;
  Language language_;
  Language spoken_;
  std::filesystem::path pictures_;
  QRect screen_;
  std::vector<std::string> findings_;
  std::vector<std::shared_ptr<Expectation>> expected_;
  int checked_ = 0;
  bool natural_size_ = false;
  std::vector<std::function<std::vector<Finding>(QWidget*)>> rules_;
};

// The screen the windows are checked on: 1024x768.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// The X display of a real server with a window manager (run_under_wm.sh
// sets it); unset, the rows run on an offscreen screen.
inline constexpr const char* kWindowManagerDisplay = "PLCSUITE_WINDOWS_WM_DISPLAY";
bool under_window_manager();

// The shown top-level window named `name` (its object name, or
// "QMessageBox" for any message box); null without one.
QWidget* shown_window(const QString& name);

// Makes the test's application on an offscreen screen of 1024x768 (once).
void make_application();

}  // namespace windows_test
