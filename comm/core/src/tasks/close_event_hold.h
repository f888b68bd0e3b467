// A manager's close event ("KELMQORDEVICE" + manager index, manual reset,
// created set): it serialises the closing of the manager's tasks and the
// command library's connection search. Its holder cannot be told dead from
// busy, so the wait for it ends after the lifecycle's limit and the caller
// goes on without it.
#pragma once

#include "plclink/export.h"
#include "platform/sync.h"

namespace plclink {

class PLCLINK_CXX_API CloseEventHold {
 public:
  explicit CloseEventHold(int manager);
  ~CloseEventHold();
  CloseEventHold(const CloseEventHold&) = delete;
  CloseEventHold& operator=(const CloseEventHold&) = delete;

 private:
  platform::NamedEvent event_;
};

}  // namespace plclink
