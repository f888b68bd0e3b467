// A stand-in for netsetup's station picker in a test's program folder:
// answers EDITOR_TEST_PICKER_ANSWER (else the station asked for) and
// appends "station mode caption" to the file EDITOR_TEST_PICKER_LOG.
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" __attribute__((visibility("default"))) short netsetup_W_ssRegist(short station,
                                                                            short mode,
                                                                            const char* caption) {
  if (const char* log = std::getenv("EDITOR_TEST_PICKER_LOG")) {
    std::ofstream(log, std::ios::app)
        << station << ' ' << mode << ' ' << (caption != nullptr ? caption : "") << '\n';
  }
  if (const char* answer = std::getenv("EDITOR_TEST_PICKER_ANSWER"))
    return static_cast<short>(std::atoi(answer));
  return station;
}
