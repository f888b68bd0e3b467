// A POP3 server in memory for the receive pass's core: messages by
// number, with or without UIDL, deletions that take effect only when the
// test says the conversation ended with QUIT, and faults on command.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "receive/pop3_session.h"
#include "socket/mail_socket.h"

namespace mailsender_test {

struct FakeMessage {
  std::string text;
  std::string uid;
  std::uint64_t listed_size = 0;  // 0: its real size
};

class FakePop3 final : public mailsender::Pop3Session {
 public:
  bool uidl = true;
  std::vector<FakeMessage> mailbox;
  std::vector<std::string> commands;
  // A command (e.g. "DELE 1") that fails as a broken connection.
  std::optional<std::string> fail_at;

  void add(std::string text, std::string uid = {}) {
    if (uid.empty()) uid = "uid-" + std::to_string(serial_++);
    mailbox.push_back({std::move(text), std::move(uid), 0});
  }
  // The conversation ends with QUIT: marked messages go.
  void quit() {
    std::vector<FakeMessage> kept;
    for (std::size_t i = 0; i < mailbox.size(); ++i) {
      if (!deleted_.count(static_cast<int>(i) + 1)) kept.push_back(mailbox[i]);
    }
    mailbox = std::move(kept);
    deleted_.clear();
  }
  // The conversation breaks: marks are forgotten.
  void cut() { deleted_.clear(); }
  int count(const std::string& command) const {
    int n = 0;
    for (const std::string& c : commands) n += c.rfind(command, 0) == 0 ? 1 : 0;
    return n;
  }

  int Stat(int& count) override {
    if (failing("STAT")) return mailsender::kSocketFailed;
    count = static_cast<int>(mailbox.size());
    return mailsender::kSocketOk;
  }
  int Uidl(std::map<int, std::string>& ids) override {
    if (failing("UIDL")) return mailsender::kSocketFailed;
    if (!uidl) {
      error_ = "-ERR unknown command";
      return mailsender::kServerRefused;
    }
    for (std::size_t i = 0; i < mailbox.size(); ++i) ids[static_cast<int>(i) + 1] = mailbox[i].uid;
    return mailsender::kSocketOk;
  }
  int List(int number, std::uint64_t& size) override {
    if (failing("LIST " + std::to_string(number))) return mailsender::kSocketFailed;
    const FakeMessage& m = mailbox.at(static_cast<std::size_t>(number) - 1);
    size = m.listed_size != 0 ? m.listed_size : m.text.size();
    return mailsender::kSocketOk;
  }
  int Retr(int number, std::size_t cap, std::string& text) override {
    if (failing("RETR " + std::to_string(number))) return mailsender::kSocketFailed;
    const FakeMessage& m = mailbox.at(static_cast<std::size_t>(number) - 1);
    if (m.text.size() > cap || m.listed_size > cap) return mailsender::kMailTooLarge;
    text = m.text;
    return mailsender::kSocketOk;
  }
  int Dele(int number) override {
    if (failing("DELE " + std::to_string(number))) return mailsender::kSocketFailed;
    deleted_[number] = true;
    return mailsender::kSocketOk;
  }
  const std::string& error_text() const override { return error_; }

 private:
  bool failing(const std::string& command) {
    commands.push_back(command);
    if (fail_at && *fail_at == command) {
      error_ = "connection lost at " + command + "\r\n";
      return true;
    }
    return false;
  }
  std::map<int, bool> deleted_;
  std::string error_;
  int serial_ = 1;
};

}  // namespace mailsender_test
