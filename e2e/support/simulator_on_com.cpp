#include "simulator_on_com.h"

#include "private_install.h"

namespace e2e {

platform::Result<plcsim::SimulatorProcess> simulator_on_com(const std::filesystem::path& install,
                                                            std::vector<std::string> args,
                                                            int com) {
  args.insert(args.begin(), "--pty");
  auto sim = plcsim::SimulatorProcess::start(args, 10000, install / "plcsim");
  if (sim) point_com_port(com, sim->pty_path());
  return sim;
}

}  // namespace e2e
