// How the simulated modem's far end answers a dial, per number, as a test
// scripts it. The first answer whose number matches is taken; a number no
// answer names connects at once.
//
// Text form (one answer per line or separated by ";"):
//   <result>[=<code>] [number=<digits>] [rings=<n>] [delay=<ms>] [held] [drop=<ms>]
// results:
//   connect[=<code>]  the call comes up; <code> is the result code in digits
//                     (1, default; or a speed code: 5, 10, 11, 12), which in
//                     words reads "CONNECT" or "CONNECT <speed>"
//   busy, no-answer, no-carrier, error, no-dialtone
// number: the dialled number after "ATD", "ATDT" or "ATDP" (none: any);
// rings: RING results sent before the answer; delay: the answer comes this
// long after the dial (the rings come at once); held: the answer waits until
// the test lets it come (Modem::release_dial), however long that is; drop
// (connect only): the far end hangs up this long after the call came up, and
// the modem says NO CARRIER (0: in the same breath as its CONNECT).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace plcsim {

enum class DialResult { connect, busy, no_answer, no_carrier, error, no_dialtone };

struct DialAnswer {
  DialResult result = DialResult::connect;
  int connect_code = 1;
  std::string number;  // empty: any number
  int rings = 0;
  std::uint32_t delay_ms = 0;
  bool held = false;
  std::optional<std::uint32_t> drop_ms;  // the carrier is lost this long after CONNECT
};

// Thread-safe: a test adds answers while the front end dials.
class DialScript {
 public:
  void add(const DialAnswer& answer);
  // Parses the text form and adds it; on an error nothing is added.
  platform::Status add_text(std::string_view text);
  void clear();
  DialAnswer answer_for(std::string_view number) const;

  static platform::Result<std::vector<DialAnswer>> parse(std::string_view text);

 private:
  mutable std::mutex mutex_;
  std::vector<DialAnswer> answers_;
};

// The result code in digits of a CONNECT with `connect_code`, and its words
// ("CONNECT 9600"); empty words for a code the modem does not know.
std::string connect_words(int connect_code);

}  // namespace plcsim
