// What QorModemEntry does behind its flat signature: the library's state
// between calls (the help callback, the window its tasks are opened for)
// and the run of dialog 101 on the caller's QApplication.
#pragma once

#include <cstdint>

#include "settings/modem_set_dialog.h"

namespace modemlink {

HelpCallback help_callback();
void set_help_callback(HelpCallback callback);

// The window that Connect opens its task for: made once and kept while the
// library is loaded, as the caller keeps the task open after the dialog.
std::uint32_t library_window();

// Runs dialog 101 modally over `parent` (a window id, 0 for none); the
// prompts and timers are the Qt ones unless given. 2 without a
// QApplication (nothing shown or stored).
int run_modem_entry(EntryArguments arguments, std::uint32_t parent,
                    modem::Prompts* prompts = nullptr, modem::Timers* timers = nullptr);

}  // namespace modemlink
