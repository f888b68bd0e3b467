// What the library keeps between and during calls: the two help
// callbacks, the caption of its message boxes during a run (the caller's
// program key) and the dialog font of the current run. The parameter and
// station locks keep runs to one at a time, so this state is never shared
// by two runs.
#pragma once

#include <cstdint>
#include <string>

#include "plcresources/dlg_font.h"

namespace commsetup {

using HelpCallback = void (*)(std::int32_t);

HelpCallback parameter_help_callback();
void set_parameter_help_callback(HelpCallback callback);
HelpCallback route_help_callback();
void set_route_help_callback(HelpCallback callback);

// The caption of the library's own message boxes ("Can't Create
// Dialog!!"): the program key during a run, else empty.
const std::string& application_title();
// Replaces the title for as long as it lives and puts the old one back.
class ApplicationTitle {
 public:
  explicit ApplicationTitle(std::string title);
  ~ApplicationTitle();
  ApplicationTitle(const ApplicationTitle&) = delete;
  ApplicationTitle& operator=(const ApplicationTitle&) = delete;
  void restore();

 private:
  std::string old_;
  bool restored_ = false;
};

// The dialog font of the current run: created for the record's language
// (a font only for English), applied by each dialog to its controls,
// released when a dialog of the run is destroyed.
plcresources::CDlgFont& dialog_font();
void create_dialog_font(int language);
// The record's language of the current run (the last one made a font),
// which the run's message boxes answer in.
int run_language();

}  // namespace commsetup
