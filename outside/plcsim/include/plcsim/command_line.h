// The command line of the plcsim program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "plcsim/plc_model.h"
#include "plcsim/simulator.h"

namespace plcsim {

// The simulator link of the core library starts the program with
// "-L<start value> -C<first key> -S<second key> -N<slot>". The keys name the
// model to play: the first key is the model code the stations report, the
// second their version; a start value other than 0 starts them in run mode.
struct LinkOptions {
  int start_value = 0;
  int first_key = 0;
  int second_key = 0;
  int slot = 1;
};

// "station=<n>" (or every station when absent) and the fields to change.
struct StatusSetting {
  int station = -1;
  std::vector<std::pair<std::string, long long>> fields;
};

// "[station=<n>] PREFIX=DATA": the scripted answer of the commands that
// begin with PREFIX (PlcModel::set_answer).
struct AnswerSetting {
  int station = -1;
  std::string prefix;
  std::string data;
};

// "--count DEVICE": a word register of station 1 that goes up by 1 once a
// second, from 65535 back to 0.
struct CountedWord {
  Area area = Area::DT;
  int address = 0;
};
inline constexpr int kCountedStation = 1;

// A word register as "DT0", "LD5", "FL100", "SV3" or "EV3".
std::optional<CountedWord> parse_counted_word(const std::string& text);

struct CommandLine {
  bool help = false;
  SimulatorOptions simulator;
  std::optional<LinkOptions> link;
  std::vector<std::string> faults;                  // --fault texts
  std::optional<std::filesystem::path> faults_file;  // --faults
  std::optional<std::filesystem::path> network_file;  // --network (network.h)
  std::vector<std::string> dial_answers;            // --dial texts (the modem's dial script)
  std::vector<std::string> responses;               // --respond texts (the pty's scripted peer)
  bool echo = false;                                // --echo: the scripted peer echoes first
  std::optional<std::filesystem::path> log_file;     // --log
  std::optional<std::filesystem::path> ready_file;   // --ready-file
  std::optional<int> line_station;
  std::vector<int> absent_stations;
  std::vector<StatusSetting> statuses;
  std::vector<AnswerSetting> answers;
  std::optional<CountedWord> count;                 // --count
};

platform::Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

// Applies the model options (line station, absent stations, statuses, the
// link's keys) to `model`.
void apply_model_options(const CommandLine& command_line, PlcModel& model);

// The fields "--status" knows.
platform::Status apply_status_field(StationStatus& status, const std::string& name, long long value);

platform::Result<AnswerSetting> parse_answer_setting(const std::string& text);

std::string usage();

}  // namespace plcsim
