// Files that plclink reads from the installation and the user's folders:
// the result-text message files, the touch-panel replay table, the
// Ethernet destination lists, the PLC capability table and the list of
// models the simulator plays.
#include <sstream>

#include "ethernet/destination_list.h"
#include "fuzz_input.h"
#include "records/plc_info_table.h"
#include "simulator_link/simulator_tables.h"
#include "texts/message_file.h"
#include "transport/replay_table.h"

using namespace plclink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const int number = in.byte();
  const std::string_view file = in.rest();
  switch (choice % 5) {
    case 0: {
      std::istringstream stream{std::string(file)};
      if (const auto line = read_stream_line(stream, number)) {
        (void)message_from_line(*line);
        (void)format_general_message(*line, -10000 - number);
      }
      break;
    }
    case 1: {
      const ReplayFile replay = parse_replay_file(file);
      if (replay.pair_count > (replay.lines.size() + 1) / 2) __builtin_trap();
      break;
    }
    case 2: {
      std::istringstream list{std::string(file)};
      (void)read_destinations(list, kLongListSize);
      std::istringstream search{std::string(file)};
      (void)find_destination(search, number);
      (void)parse_destination(file);
      break;
    }
    case 3:
      (void)parse_plc_table(file);
      break;
    case 4:
      (void)parse_models_file(file);
      break;
  }
  return 0;
}
