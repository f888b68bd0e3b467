// The manager program with a stand-in PLC on its serial ports (port kind
// 1): every frame that expects a reply gets the PLC's success reply.
#include <memory>

#include "fake_line.h"
#include "line.h"
#include "manager_app.h"

int main(int argc, char** argv) {
  commmanager::LineCatalog lines = commmanager::built_lines();
  lines.add(plclink::kPortSerial, [] {
    auto state = std::make_shared<commmanager_test::FakeLineState>();
    state->answer_as_plc = true;
    return std::make_unique<commmanager_test::FakeLine>(state);
  });
  return commmanager::run_manager(argc, argv, lines);
}
