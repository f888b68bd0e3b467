#include "shared_state.h"

#include <cstring>

namespace commonlib {

SharedState& SharedState::instance() {
  static SharedState state;
  return state;
}

bool SharedState::attach() {
  std::lock_guard lock(mutex_);
  return attach_locked();
}

bool SharedState::attach_locked() {
  // The platform zero-fills a mapping for the process that creates it, so
  // an empty work folder and an empty list are the start state, and a later
  // process sees what the first ones left.
  if (!work_folder_) {
    auto map = platform::SharedMemory::open_or_create(kWorkFolderMapName, kWorkFolderMapSize);
    if (!map) return false;
    work_folder_.emplace(std::move(*map));
  }
  if (!dlu_list_) {
    auto map = platform::SharedMemory::open_or_create(kDluListName, kDluListSize);
    if (!map) return false;
    dlu_list_.emplace(std::move(*map));
  }
  return true;
}

void SharedState::detach() {
  std::lock_guard lock(mutex_);
  work_folder_.reset();
  dlu_list_.reset();
}

bool SharedState::set_work_folder(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (!attach_locked()) return false;
  char* shared = work_folder_->as<char>();
  std::memset(shared, 0, kWorkFolderMapSize);
  // A path that does not fit is left out rather than cut into another one.
  if (path.size() < kWorkFolderMapSize) std::memcpy(shared, path.data(), path.size());
  return true;
}

std::string SharedState::work_folder() {
  std::lock_guard lock(mutex_);
  if (!attach_locked()) return {};
  const char* shared = work_folder_->as<const char>();
  // Bounded: another process may have left the map without a NUL.
  return std::string(shared, strnlen(shared, kWorkFolderMapSize - 1));
}

bool SharedState::with_dlu_list(const std::function<void(DluList)>& use) {
  std::lock_guard lock(mutex_);
  if (!attach_locked()) return false;
  use(DluList(dlu_list_->as<DluEntry>(), kDluListEntries));
  return true;
}

}  // namespace commonlib
