#include "texts/message_table.h"

#include <array>
#include <cstdint>

namespace plclink {
namespace {

// A run of codes counted downwards (upwards for positive codes) from
// `first_code` that sit on consecutive lines from `first_line`.
struct MessageRun {
  int first_code;
  int count;
  int first_line;
};

// Codes are listed from first to last in the direction the run counts: a
// run starting at -21 with 10 codes covers -21, -22, ..., -30.
// clang-format off
constexpr std::array<MessageRun, 63> kRuns{{
    {1, 11, 133},        // states and counts 1..11
    {-21, 10, 53},       // PLC error codes
    {-31, 1, 147},
    {-32, 2, 63},
    {-36, 1, 65},
    {-38, 1, 66},
    {-40, 4, 67},
    {-50, 4, 71},
    {-60, 4, 75},
    {-64, 1, 119},
    {-65, 3, 79},
    {-68, 1, 144},
    {-70, 2, 145},
    {-72, 3, 82},
    {-92, 1, 85},
    {-224, 6, 400},
    {-257, 20, 3},       // further codes with texts of their own
    {-304, 27, 25},
    {-510, 2, 23},
    {-10000, 6, 105},    // library codes
    {-10006, 2, 116},
    {-10008, 1, 199},
    {-10009, 1, 198},
    {-10010, 1, 87},
    {-10011, 1, 90},
    {-10012, 2, 88},
    {-10015, 1, 88},
    {-10020, 1, 92},
    {-10021, 1, 121},
    {-10025, 2, 111},
    {-10027, 2, 1},
    {-10029, 1, 93},
    {-10032, 1, 98},
    {-10033, 1, 100},
    {-10034, 1, 99},
    {-10035, 1, 101},
    {-10036, 2, 96},
    {-10038, 2, 103},
    {-10040, 1, 102},
    {-10041, 7, 190},
    {-10048, 2, 188},
    {-10050, 1, 86},
    {-10051, 1, 95},
    {-10052, 1, 115},
    {-10053, 1, 172},
    {-10054, 1, 118},
    {-10055, 1, 187},
    {-10060, 9, 173},
    {-10069, 1, 120},
    {-10070, 1, 182},
    {-10099, 1, 200},
    {-10100, 2, 113},
    {-10200, 1, 52},
    {-10300, 4, 201},
    {-10310, 1, 205},
    {-10320, 27, 208},   // memory-card statuses
    {-10400, 6, 350},    // general-memory store
    {-11000, 21, 300},   // settings dialogs
    {-11022, 26, 322},
    {-15000, 7, 360},    // image device
    {-15050, 9, 367},
    {-15100, 3, 376},
    {-15150, 15, 379},
}};
// clang-format on

}  // namespace

std::optional<int> message_line_for_code(int code) {
  for (const auto& run : kRuns) {
    // In 64 bits: any int code may be asked for, and the distance from a
    // run of the other sign does not fit in an int.
    const std::int64_t step = run.first_code > 0 ? 1 : -1;
    const std::int64_t offset = (std::int64_t{code} - run.first_code) * step;
    if (offset >= 0 && offset < run.count) return run.first_line + static_cast<int>(offset);
  }
  return std::nullopt;
}

int message_table_code_count() {
  int total = 0;
  for (const auto& run : kRuns) total += run.count;
  return total;
}

}  // namespace plclink
