// What the main program takes from its surroundings, so that tests run it
// on a fake clock and answer its boxes: the tick count, the local time, a
// sleeper, the message boxes and the frame's window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tavro {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::uint32_t tick() = 0;
  virtual platform::LocalTime now() = 0;
  virtual void sleep(std::uint32_t ms) = 0;
  // An error box (error icon, in front) with one OK button; returns when
  // the user has answered it.
  virtual void error_box(const std::string& text, const std::string& caption) = 0;
  // A question box (question icon, buttons OK and Cancel, Cancel the
  // default); true when the user answered OK.
  virtual bool question_box(const std::string& text, const std::string& caption) = 0;
  // False when no one is asked: question_box answers OK at once.
  virtual bool asks_questions() const { return true; }
  // The language of the program's texts (a LanguageCode): its boxes answer
  // in it, whatever the desktop's.
  virtual void set_language(std::int16_t) {}
  // Ends the process at once with `code`, from any thread, without the
  // destructors of what another thread may still use: the last resort of a
  // close that a thread waiting on a silent PLC would hold up.
  virtual void end_now(int code);
};

// The real clock; boxes go to standard error and are answered OK at once.
class HeadlessEnvironment : public Environment {
 public:
  std::uint32_t tick() override;
  platform::LocalTime now() override;
  void sleep(std::uint32_t ms) override;
  void error_box(const std::string& text, const std::string& caption) override;
  // Without anyone to ask, the question is answered OK.
  bool question_box(const std::string& text, const std::string& caption) override;
  bool asks_questions() const override { return false; }
};

// The frame's window as the application drives it. Headless, nothing shows.
class FrameView {
 public:
  virtual ~FrameView() = default;
  virtual void show_normal() {}
  virtual void minimise() {}
  virtual void set_caption(const std::string&) {}
  // A close message to the frame is the window's own close, as its close
  // button gives: a window closes itself and asks the application to close
  // (true); without one (false) the application closes at once.
  virtual bool close_window() { return false; }
};

}  // namespace tavro
