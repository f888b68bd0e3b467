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
// at them; not ok() when no temporary folder could be made.
PrivateWorld use_private_world();
// Waits (a while at most) for the managers that the world's tasks started
// to end by themselves, then removes the folders: a manager whose named
// objects are gone could not end by its idle rule.
void remove_private_world(const PrivateWorld& world);

}  // namespace e2e
