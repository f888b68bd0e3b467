// The main program's reading of received command mails and its making of
// a mail body from the spreadsheet side's cell data. Whatever the bytes,
// every command found names an event the spreadsheet side has, comes from
// a line of the mail's body, and a body keeps every byte but the tabs.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "mail/email_proc.h"
#include "mail/received_mails.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t selector = input.byte();
  const std::string bytes(input.rest());
  if (selector % 2 == 0) {
    for (const auto& line : tavro::ParseReceivedMail(bytes)) {
      if (line.command.event < 0 || line.command.event > mailfiles::kLastCommandEvent) std::abort();
      if (bytes.find(line.line) == std::string::npos) std::abort();
    }
  } else {
    const std::size_t split = bytes.size() / 2;
    const std::string body = tavro::MailBody(bytes.substr(0, split), bytes.substr(split));
    const std::size_t cells = split + (split != 0 ? 2 : 0);
    if (body.find('\t', cells) != std::string::npos) std::abort();
    if (body.size() != bytes.size() + cells - split) std::abort();
  }
  return 0;
}
