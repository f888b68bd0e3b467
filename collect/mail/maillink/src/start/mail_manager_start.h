// Starting the mail manager for a caller that queues mail.
#pragma once

namespace maillink {

inline constexpr const char* kMailManagerProgram = "mailsender";

// Starts the mail manager of the install folder, with no arguments (its
// stand-alone mode) and the install folder as its current folder, without
// waiting for it. A mail manager that runs already keeps running: the new
// one ends by its own single-instance rule. A failed start is shown in a
// message box.
void start_mail_manager();

}  // namespace maillink
