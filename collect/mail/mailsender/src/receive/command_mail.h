// Whether a received mail is a command mail the mail manager may accept:
// exactly one From field with one address, a sender the permitted-sender
// list names, and at least one event command line in the body. Pure
// functions over the decoded mail and the list as read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mailfiles/address_files.h"
#include "receive/mime_decode.h"

namespace mailsender {

// The one address of a From value ("Name <a@b>", "a@b", "\"Name\" <a@b>",
// comments aside); nullopt when it holds none, several, or text that
// could pass for another one (an "@" in a display name outside quotes).
std::optional<std::string> ParseFromAddress(std::string_view value);

// Whether `address` is a permitted sender. An entry with a local part
// matches that address alone; "@domain" or a bare domain matches the
// address's domain exactly; ASCII case and blanks around an entry aside.
// With the filter off nobody is permitted.
bool IsPermittedSender(std::string_view address, const mailfiles::PermittedSenders& permitted);

struct CommandMailVerdict {
  bool accepted = false;
  std::string reason;  // why not
  std::string sender;  // the From address, or what the From field said
};

// The verdict on a decoded mail; `permitted` is nullopt when the list
// cannot be read, which accepts nothing.
CommandMailVerdict IsCommandMail(const DecodedMail& mail,
                                 const std::optional<mailfiles::PermittedSenders>& permitted);

}  // namespace mailsender
