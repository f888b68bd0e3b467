// A stand-in for the outside character-change library: writes its
// arguments to CHARCHANGE_RECORD and answers CHARCHANGE_RESULT.
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" __attribute__((visibility("default"))) std::int16_t charchange_Run(int a, int b, int c) {
  if (const char* record = std::getenv("CHARCHANGE_RECORD")) {
    std::ofstream(record) << a << ' ' << b << ' ' << c << '\n';
  }
  const char* result = std::getenv("CHARCHANGE_RESULT");
  return static_cast<std::int16_t>(result ? std::atoi(result) : 0);
}
