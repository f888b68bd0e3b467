// This process's views of the two shared memories. They are attached on
// first use (or by the library entry) and stay until detach or exit.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "dlu_list.h"
#include "platform/shared_memory.h"

namespace commonlib {

class SharedState {
 public:
  static SharedState& instance();

  // Maps both memories when not mapped yet; false when either fails.
  bool attach();
  void detach();

  // False when the memories cannot be mapped.
  bool set_work_folder(std::string_view path);
  std::string work_folder();

  // Runs `use` on the list under this process's lock; false when the list
  // cannot be mapped.
  bool with_dlu_list(const std::function<void(DluList)>& use);

 private:
  SharedState() = default;
  bool attach_locked();

  std::mutex mutex_;
  std::optional<platform::SharedMemory> work_folder_;
  std::optional<platform::SharedMemory> dlu_list_;
};

}  // namespace commonlib
