// The fields of the shared blocks that result texts and log rings use.
// They live in the GlobalBlock, TaskBlock and ManagerBlock; these accessors
// map the block in this process when needed and answer null/empty for a
// number out of range or a block that cannot be mapped.
#pragma once

#include <cstdint>
#include <string>

#include "log_ring.h"

struct OpenRecord;

namespace plclink {

struct LanguageAndTool {
  std::int16_t language = 0;
  std::int16_t tool = 0;
};

// The language and tool code of a caller's record.
LanguageAndTool record_language_and_tool(const OpenRecord& record);

// The language and tool words of the GlobalBlock.
LanguageAndTool current_language_and_tool();
void set_current_language_and_tool(LanguageAndTool words);

// Ring state fields of a task (TaskBlock) or manager (ManagerBlock).
LogRingState* task_log_state(int task);
LogRingState* device_log_state(int manager);

// The task's name from its TaskBlock ("" when none).
std::string task_name(int task);

}  // namespace plclink
