// Queueing one mail as a send-mail file.
#pragma once

#include <string>
#include <string_view>

#include "mailfiles/send_mail_file.h"

namespace maillink {

// The local time now as "%Y%m%d%H%M%S": the second a mail is queued in.
std::string time_stamp_now();

// Writes `mail` into the queue folder under the first free name of the
// second `stamp` ("Send<stamp><001..200>.msd"). The file is written under
// a temporary name first and renamed only when complete, never over a file
// that exists. Results: kMailQueued and the failures of maillink.h.
int queue_mail(const mailfiles::SendMail& mail, std::string_view stamp);

namespace testing {
// Called once a file's header is written and before its fields are: lets
// a test stop a writer half-way. nullptr: none.
void set_mid_write_hook(void (*hook)());
}  // namespace testing

}  // namespace maillink
