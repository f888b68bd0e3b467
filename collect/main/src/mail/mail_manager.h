// Starting and closing the mail manager mailsender, which sends the queued
// mails and fetches the command mails while the program operates.
#pragma once

namespace tavro {

class CTavroApp;

// Asks a running mail manager to close and waits, within a bound, until it
// has ended (its single-instance mutex can be made anew); a time-out is
// logged. True when no mail manager runs any more.
bool CloseMailManager(CTavroApp& app);
// Starts the mail manager for this program; a failure is shown and logged,
// and operation goes on without it.
bool StartMailManager(CTavroApp& app);

}  // namespace tavro
