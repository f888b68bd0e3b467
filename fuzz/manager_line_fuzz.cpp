// The manager's line rules against stations that do as they please: every
// choice of a case (the line: serial, or an Ethernet connection in client
// or server mode; the requests; what the stations hear, their stalls,
// pauses in the middle of an answer, cut, spoilt and noisy answers,
// babble, re-sends and tries) is read from the input, and the case aborts
// when a request takes another frame's answer, when a settle frame goes to
// a station that answered every frame since it was settled, when a station
// that answers well is settled slower than its settle frames' pace or is
// not right from its fourth request on, or when the ledger grows past its
// bound. Time on the line is virtual.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "line_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  commmanager_test::InputChoices choices(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const commmanager_test::LinePropertyCase result =
      commmanager_test::check_line_properties(choices);
  if (!result.failure.empty()) {
    std::fprintf(stderr, "%s\n", result.failure.c_str());
    std::abort();
  }
  return 0;
}
