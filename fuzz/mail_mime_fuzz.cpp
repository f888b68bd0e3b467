// Received mail as the mail manager's receive pass reads it: the MIME
// decoder, the head words, the From address and the permitted-sender
// match, the command-mail verdict and the ledger of handled mails. Whatever
// the bytes, the decoder stays within its caps, names no file outside the
// mail's own folder, and the ledger reads back what it writes.
#include <cstdlib>

#include "fuzz_input.h"
#include "mailfiles/event_command.h"
#include "receive/command_mail.h"
#include "receive/ledger.h"
#include "receive/mime_decode.h"

namespace {

void check_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > mailsender::kAttachmentNameMax + 8) std::abort();
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int selector = in.byte() % 5;
  namespace m = mailsender;
  switch (selector) {
    case 0: {
      // A whole mail, judged against a list of a filter flag and entries.
      mailfiles::PermittedSenders permitted;
      permitted.use_filter = in.flag();
      permitted.entries.emplace_back(in.text());
      permitted.entries.emplace_back(in.text());
      const m::DecodedMail mail = m::DecodeMime(in.rest(), "Attached file: %1");
      if (!mail.refusal.empty() && (!mail.body.empty() || !mail.attachments.empty())) std::abort();
      if (static_cast<int>(mail.attachments.size()) > m::kAttachmentCap) std::abort();
      for (const m::ReceivedAttachment& a : mail.attachments) check_name(a.name);
      (void)m::MrvText(mail);
      const m::CommandMailVerdict verdict = m::IsCommandMail(mail, permitted);
      if (verdict.accepted && (!permitted.use_filter || mail.from.size() != 1)) std::abort();
      break;
    }
    case 1: {
      const int n = in.byte() % 8;
      const std::string_view line = in.rest();
      (void)m::DecodeHeaderWords(line);
      (void)m::GetWord(line, n);
      (void)m::DecodeBase64Text(line);
      (void)m::JisToShiftJis(line);
      unsigned char three[3];
      m::DecodeBase64Quad(line.substr(0, 4), three);
      for (const char* set : {"utf-8", "shift_jis", "iso-2022-jp", "us-ascii"}) (void)m::ToShiftJis(line, set);
      break;
    }
    case 2: {
      mailfiles::PermittedSenders permitted;
      permitted.use_filter = true;
      permitted.entries.emplace_back(in.text());
      const auto address = m::ParseFromAddress(in.rest());
      if (address) {
        if (address->find_first_of(" <>\",") != std::string::npos || address->find('@') == std::string::npos) {
          std::abort();
        }
        (void)m::IsPermittedSender(*address, permitted);
      }
      break;
    }
    case 3: {
      const m::LedgerEntries entries = m::ParseLedger(in.rest());
      if (m::ParseLedger(m::FormatLedger(entries)) != entries) std::abort();
      break;
    }
    default: {
      const int index = in.byte();
      const std::string_view text = in.rest();
      check_name(m::SafeAttachmentName(text, index));
      if (const auto command = mailfiles::ParseEventCommandLine(text)) {
        if (command->event < 0 || command->event > mailfiles::kLastCommandEvent) std::abort();
      }
      break;
    }
  }
  return 0;
}
