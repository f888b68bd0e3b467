// The commands of a POP3 conversation the receive pass runs once logged
// in, each giving kSocketOk, kSocketFailed (the connection failed) or
// kServerRefused (the server answered "-ERR"), with an error text for the
// log. libcurl speaks them on the real connection; tests put their own
// server in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace mailsender {

// A message longer than the receiver takes: its transfer stopped, and the
// connection with it.
inline constexpr int kMailTooLarge = -3;

class Pop3Session {
 public:
  virtual ~Pop3Session() = default;
  virtual int Stat(int& count) = 0;
  // The unique ids by message number; kServerRefused when the server has
  // no UIDL.
  virtual int Uidl(std::map<int, std::string>& ids) = 0;
  virtual int List(int number, std::uint64_t& size) = 0;
  // The message as sent, lines ending in CR LF, without the end line and
  // with dot-stuffing undone.
  virtual int Retr(int number, std::size_t cap, std::string& text) = 0;
  virtual int Dele(int number) = 0;
  virtual const std::string& error_text() const = 0;
};

}  // namespace mailsender
