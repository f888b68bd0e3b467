// Collects the answer of a PHS request from the bytes a line delivers. The
// rules, by what the request says of its answer:
//
//   plain      with an expected length, complete after that many bytes;
//              otherwise a line to CR: LF is dropped, a lone CR is dropped
//   framed     0xFF 0xFF 0x02, the expected bytes and a 4-digit check code,
//              then 0xFF 0xFF; anything before the first 0xFF, and a frame
//              broken by a byte out of order, is noise
//   ack_nak    an ACK alone is the answer; a NAK and one more byte are
//   enq        an ENQ alone is the answer
//   dle_eot    complete, as DLE EOT, when an EOT follows right after a DLE
//   percent    the expected number of "%" in a row; any other byte starts
//              the answer again
//
// ack_nak, enq and dle_eot add to the plain rule; framed and percent stand
// alone. Each stored byte counts against the room of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace commmanager {

struct PhsAnswerRules {
  std::size_t expected = 0;  // expected answer length (0: none given)
  bool framed = false;
  bool ack_nak = false;
  bool enq = false;
  bool dle_eot = false;
  bool percent = false;
};

class PhsAnswer {
 public:
  enum class State { collecting, done, too_long };

  PhsAnswer(const PhsAnswerRules& rules, std::size_t room);

  // Takes the next chunk. Dropped bytes are appended to `noise`; when the
  // answer is done, `used` says how much of the chunk it took.
  State feed(std::string_view chunk, std::string& noise, std::size_t& used);
  const std::string& answer() const { return answer_; }
  bool started() const { return !answer_.empty(); }
  void clear();

 private:
  State take(char c, std::string& noise);
  State take_framed(char c, std::string& noise);
  State store(char c);

  PhsAnswerRules rules_;
  std::size_t room_;
  std::string answer_;
};

// The check code of an answer: the exclusive-or of all its bytes but the
// last three equals the two hexadecimal digits before its final CR ("**"
// passes). 0 or -10013.
int test_phs_check_code(std::string_view answer);

}  // namespace commmanager
