// plclink_probe: loads the shared library in a process of its own and
// reports what it finds in the shared blocks, for the tests of what a
// second process sees.
//
//   plclink_probe <report-file> <marker> <hold-ms>
// writes "language=<word> count=<entries> code=<first model code>" to the
// report file, then stores <marker> in the GlobalBlock's language word and
// keeps the library loaded for <hold-ms> milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/program_help.h"
#include "plclink/plclink.h"

namespace {

constexpr std::string_view kUsage =
    "usage: plclink_probe <report-file> <marker> <hold-ms>\n"
    "Loads the core library and writes what it finds in the shared blocks to the\n"
    "report file, then stores the marker in the language word and keeps the\n"
    "library loaded for hold-ms milliseconds; for the tests.\n";
constexpr platform::ProgramHelp kHelp{.name = "plclink_probe", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  if (argc != 4) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return platform::kExitUsage;
  }
  const std::string report = argv[1];
  plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  plclink::PlcInfoEntry* table = nullptr;
  const int count = QorGetPLCInfHandle(&table);
  {
    std::ofstream out(report + ".part");
    if (global == nullptr || table == nullptr) {
      out << "load failed\n";
    } else {
      out << "language=" << global->language << " count=" << count
          << " code=" << static_cast<int>(table[0].code) << "\n";
    }
  }
  std::filesystem::rename(report + ".part", report);
  if (global == nullptr) return 1;
  global->language = static_cast<std::int16_t>(std::atoi(argv[2]));
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
  return 0;
}
