/*
 * Prepares a private installation and a COM port for tests, and sends single-frame DT register
 * writes and reads through run_single_frame, whose first callback formats the frame and whose
 * second judges the reply. Both commands reject an empty span, or one over their word limit,
 * before anything is sent. The register range runs from first to first plus the word count minus
 * one.
 */
#include "line_setup.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command_template.h"
#include "hex_fields.h"
#include "platform/folders.h"
#include "plclink/codes.h"

namespace e2e {
namespace {

using namespace plclink;

constexpr int kStationAll = 255;
constexpr std::size_t kMostWordsWritten = 24;
constexpr std::size_t kMostWordsRead = 27;
constexpr std::size_t kWordDigits = 4;
constexpr std::string_view kReadEcho = "$RD";

}  // namespace

void install_privately(const std::filesystem::path& dir, std::string_view settings) {
  namespace fs = std::filesystem;
  const fs::path built = platform::executable_path().parent_path();
  fs::create_directories(dir);
  for (const char* name : {"commmanager", "plcsim", "English", "Japanese"}) {
    // create_symlink fails on a name that already exists, so dir must not hold these links yet.
    fs::create_symlink(built / name, dir / name);
  }
  std::ofstream(dir / "KELM_QORCOMM.INI", std::ios::binary) << settings;
  ::setenv("PLCSUITE_INSTALL_DIR", dir.c_str(), 1);
}

void point_com_port(int com, const std::filesystem::path& device) {
  ::setenv(("PLCSUITE_COM" + std::to_string(com)).c_str(), device.c_str(), 1);
}

int write_registers(OpenRecord& open, int station, int first,
                    std::span<const std::uint16_t> words) {
  if (words.empty() || words.size() > kMostWordsWritten) return kErrBadArgument;
  const int last = first + static_cast<int>(words.size()) - 1;
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        std::string data;
        char word[kWordDigits + 1];
        for (const std::uint16_t value : words) {
          write_low_first_word(value, word);
          data += word;
        }
        // %% gives a literal percent sign, and first and last go out as five digits: first 100
        // with three words sends 00100 and 00102, then four characters per word.
        return command.format_frame(
            "%%%s#WDD%05d%05d%s", station_text(station, StationNames::with_broadcast).c_str(),
            first, last, data.c_str());
      },
      [&](TaskCommand& command) {
        // No station answers a frame to every station.
        return station == kStationAll ? command.set_result(kOk) : command.classify_reply();
      });
}

int read_registers(OpenRecord& open, int station, int first, std::span<std::uint16_t> words) {
  if (words.empty() || words.size() > kMostWordsRead) return kErrBadArgument;
  const int last = first + static_cast<int>(words.size()) - 1;
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        return command.format_frame("%%%s#RDD%05d%05d", station_text(station).c_str(), first,
                                    last);
      },
      [&](TaskCommand& command) {
        return command.decode_reply([&](std::string_view reply) {
          if (reply.substr(0, kReadEcho.size()) != kReadEcho) return kErrBadReply;
          const std::string_view data = reply.substr(kReadEcho.size());
          if (data.size() < words.size() * kWordDigits) return kErrBadReply;
          // Values are gathered apart and copied into words only once every group parses, so a bad
          // reply leaves the caller's span as it was.
          std::vector<std::uint16_t> values;
          for (std::size_t i = 0; i < words.size(); ++i) {
            const auto value = strict_low_first_word(data.substr(i * kWordDigits, kWordDigits));
            if (!value) return kErrBadReply;
            values.push_back(*value);
          }
          std::copy(values.begin(), values.end(), words.begin());
          return kOk;
        });
      });
}

}  // namespace e2e
