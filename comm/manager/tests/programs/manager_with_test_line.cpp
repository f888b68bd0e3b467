// The manager program with a stand-in PLC on its serial ports (port kind
// 1): every frame that expects a reply gets the PLC's success reply.
#include <memory>
#include <string_view>

#include "fake_line.h"
#include "line.h"
#include "manager_app.h"
#include "platform/program_help.h"

namespace {

constexpr std::string_view kUsage =
    "usage: commmanager_test_line -INDEX -LANGUAGE -TOOL\n"
    "The manager process with a stand-in PLC on its serial ports, for the tests:\n"
    "every frame that expects a reply gets the PLC's success reply.\n";
constexpr platform::ProgramHelp kHelp{
    .name = "commmanager_test_line", .usage = kUsage, .takes = platform::number_switch};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  commmanager::LineCatalog lines = commmanager::built_lines();
  lines.add(plclink::kPortSerial, [] {
    auto state = std::make_shared<commmanager_test::FakeLineState>();
    state->answer_as_plc = true;
    return std::make_unique<commmanager_test::FakeLine>(state);
  });
  return commmanager::run_manager(argc, argv, lines);
}
