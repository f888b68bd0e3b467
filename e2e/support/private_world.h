// A private world for a benchmark: folders and named objects of its own,
// so that it never meets an installed suite or a test run (nor the objects
// such runs left behind, which slow every name look-up down).
#pragma once

#include <filesystem>

namespace e2e {

struct PrivateWorld {
  std::filesystem::path root;     // PLCSUITE_ROOT
  std::filesystem::path objects;  // PLCSUITE_RUNTIME_DIR
  bool ok() const { return !root.empty() && !objects.empty(); }
};

// Makes the folders and points this process (and the programs it starts)
// at them; not ok() when no temporary folder could be made. From then on
// whatever runs in the world when this process ends (the programs it
// started and the ones they started: a simulator, tavro, a watch, a
// manager) is ended, and the folders removed: on a return from main or
// exit(), and on SIGTERM, SIGINT or SIGHUP, after which the process ends
// with 128 + the signal. Its namespace is "bench" and the process id.
// Call it before any thread is started.
PrivateWorld use_private_world();
// Waits (a while at most) for the managers that the world's tasks started
// to end by themselves, then removes the folders: a manager whose named
// objects are gone could not end by its idle rule.
void remove_private_world(const PrivateWorld& world);

}  // namespace e2e
