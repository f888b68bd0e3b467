// A stand-in for commsetup's parameter dialog in a test's program folder:
// answers PREFEDIT_TEST_ANSWER (else 1); on 1 sets the record's port kind
// and number from PREFEDIT_TEST_KIND and PREFEDIT_TEST_PORT when given;
// appends "key|caption|allowed kinds|contexts|store|test" to the file
// PREFEDIT_TEST_LOG.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "plclink/records.h"

extern "C" __attribute__((visibility("default"))) std::int32_t QorParamSet(
    plclink::OpenRecord* record, const char* key, std::uint32_t, const char* caption,
    const char*, const std::int32_t* contexts, std::int16_t context_count,
    const std::int16_t* kinds, std::int16_t kind_count, std::int16_t*, std::int16_t*, char*,
    std::int16_t store, std::int16_t test) {
  if (const char* log = std::getenv("PREFEDIT_TEST_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << key << '|' << caption << '|';
    for (int i = 0; i < kind_count; ++i) {
      if (kinds[i] != 0) out << i << ' ';
    }
    out << '|';
    for (int i = 0; i < context_count; ++i) out << contexts[i] << ' ';
    out << '|' << store << '|' << test << '\n';
  }
  const char* answer = std::getenv("PREFEDIT_TEST_ANSWER");
  const std::int32_t result = answer != nullptr ? std::atoi(answer) : 1;
  if (result == 1) {
    if (const char* kind = std::getenv("PREFEDIT_TEST_KIND")) {
      record->port_kind = static_cast<std::int16_t>(std::atoi(kind));
    }
    if (const char* port = std::getenv("PREFEDIT_TEST_PORT")) {
      record->port_number = static_cast<std::int16_t>(std::atoi(port));
    }
  }
  return result;
}
