// The device tree's view of the core library's shared blocks in this
// process. The manager and task blocks it maps stay mapped until it goes.
#pragma once

#include <set>

#include "tree/device_tree.h"

namespace plclink {
struct GlobalBlock;
}

namespace commmonitor {

class LiveBlocks final : public BlockReader {
 public:
  LiveBlocks();
  ~LiveBlocks() override;
  LiveBlocks(const LiveBlocks&) = delete;
  LiveBlocks& operator=(const LiveBlocks&) = delete;

  bool manager_running(int manager) override;
  int user_count(int manager) override;
  int task_manager(int task) override;
  std::string task_name(int task) override;

 private:
  plclink::GlobalBlock* global_;
  std::set<int> mapped_managers_;
  std::set<int> mapped_tasks_;
};

}  // namespace commmonitor
