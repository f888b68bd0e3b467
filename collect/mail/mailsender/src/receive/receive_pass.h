// The receive pass: every mail on the POP3 server is retrieved, decoded
// and judged; a command mail from a permitted sender becomes a received-
// mail file (.mrv) in the receive folder for the main program, its files
// go to LOGFOLDER/Receive/<base>/, and it is deleted on the server. A
// refused mail leaves nothing behind but its line in the error log and
// its key in the ledger, and stays on the server.
//
// Files of one mail share the base <stamp><number> (the pass's local start
// time "%Y%m%d%H%M%S" and the message number "%03d", or the next free
// number): <base>.tmp (the retrieved text), <base>.$$$ (the decoded text),
// and <base>.mrv, made only by renaming a complete .$$$ and never over
// another file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/mail_context.h"
#include "receive/ledger.h"
#include "receive/pop3_session.h"

namespace mailsender {

inline constexpr const char* kReceivedMailExtension = ".mrv";

class ReceivePass {
 public:
  explicit ReceivePass(MailContext& context) : context_(context) {}

  // Handles every mail of a logged-in session: 0, or -1 after the first
  // failure (error_text() set; what was done stays done).
  int CreateReceiveMail(Pop3Session& session);
  const std::string& error_text() const { return error_; }

 private:
  int handle_mails(Pop3Session& session, std::optional<Ledger>& ledger);
  int fail(const std::string& text);
  bool prepare(Ledger& ledger);
  void keep_damaged_ledger(const Ledger& ledger);
  std::string free_base(const std::string& stamp, int number) const;
  void refuse(Ledger& ledger, const std::string& key, bool keep_key, const std::string& reason,
              const std::string& sender);
  bool save_attachments(const std::string& base, const struct DecodedMail& mail);
  void remove_mail_files(const std::string& base) const;

  MailContext& context_;
  std::string error_;
  bool ledger_unsaved_ = false;
  std::filesystem::path receive_;
  std::filesystem::path receive_log_;
};

}  // namespace mailsender
