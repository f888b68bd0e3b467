// The receive pass's POP3 commands on the conversation CMailSocket logged
// in: STAT, UIDL, LIST n, RETR n and DELE n through libcurl, on the same
// connection. Error texts are the messages 1004 (the server refused) and
// 1005 (the command failed) with the step's tag.
#pragma once

#include "receive/pop3_session.h"
#include "socket/curl_session.h"
#include "texts/mail_texts.h"

namespace mailsender {

class CurlPop3Session final : public Pop3Session {
 public:
  CurlPop3Session(CurlSession& session, const MailTexts& texts) : session_(session), texts_(texts) {}

  int Stat(int& count) override;
  int Uidl(std::map<int, std::string>& ids) override;
  int List(int number, std::uint64_t& size) override;
  int Retr(int number, std::size_t cap, std::string& text) override;
  int Dele(int number) override;
  const std::string& error_text() const override { return error_; }

 private:
  // Sends `verb` (empty: RETR) for message `number` (0: none); the lines
  // of a multi-line answer go to `body` unless it is nullptr.
  int command(const char* verb, int number, std::string* body, std::size_t cap, const char* tag,
              const char* refused_tag);

  CurlSession& session_;
  const MailTexts& texts_;
  std::string error_;
};

// The numbers of a POP3 status or listing line ("+OK 2 320", "1 abc").
bool Pop3Numbers(std::string_view line, std::uint64_t& first, std::uint64_t& second);

}  // namespace mailsender
