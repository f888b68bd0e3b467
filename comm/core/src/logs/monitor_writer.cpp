// The log writers: one frame into the task's ring, the manager's device
// ring and optionally a log file.
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

#include "platform/clock.h"

#include "records/fixed_text.h"
#include "logs/log_ring_mappings.h"
#include "logs/monitor_line.h"
#include "plclink/codes.h"
#include "plclink/log_rings.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

bool ring_on(const LogRingState* state) {
  // A ring counts as on only when its block exists and kLogOn is set in the flag byte.
  return state != nullptr && (state->flag & kLogOn);
}

std::string task_name(int task) {
  const TaskBlock* block = task_block(task);
  return block == nullptr ? std::string() : std::string(fixed_text(block->task_name));
}

// A folder that does not exist is cleared in the caller's text, so that the
// caller stops asking for the file.
void append_to_log_file(char* folder, const char* file, int task, std::string_view line) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    // The caller's buffer is changed in place; with the folder now empty, write_monitor skips the
    // file on later calls.
    folder[0] = '\0';
    return;
  }
  if (file == nullptr || file[0] == '\0') return;
  const std::string path = std::string(folder) + "/" + file;
  // The file is opened in append mode for each line, so every call adds one line at the end of the
  // file.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return;
  const std::string text = log_file_line(platform::local_time(), task_name(task), line);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void write_monitor(std::int32_t manager_argument, std::int32_t task_argument,
                   std::int32_t kind_flags, std::int32_t length, const unsigned char* data,
                   MonitorForms forms, char* folder, const char* file) {
  const int manager = static_cast<std::int16_t>(manager_argument);
  const int task = static_cast<std::int16_t>(task_argument);
  const bool task_on = ring_on(log_ring_state(RingKind::task, task));
  const bool device_on = ring_on(log_ring_state(RingKind::device, manager));
  // With both rings off, nothing is formatted and no file line is written, even when a folder is
  // given.
  if (!task_on && !device_on) return;
  // The length is a 16-bit count of the frame's bytes.
  const std::size_t size = data == nullptr ? 0 : static_cast<std::uint16_t>(length);
  const std::string line =
      monitor_line(task, kind_flags, std::span<const std::uint8_t>(data, size), forms);
  const std::string_view logged = without_trailing_cr(line);
  if (task_on) {
    // Only a ring this process recorded is written; a flag set with no record here writes nothing.
    // The task ring gets the line without its task number, and the device ring gets the whole
    // line.
    if (auto mapped = recorded_log_ring(RingKind::task, task)) {
      mapped->ring.append(task_part_of_line(logged));
    }
  }
  if (device_on) {
    if (auto mapped = recorded_log_ring(RingKind::device, manager)) mapped->ring.append(logged);
  }
  if (folder != nullptr && folder[0] != '\0') append_to_log_file(folder, file, task, logged);
}

}  // namespace
}  // namespace plclink

PLCLINK_API std::int32_t NewSendMonitor(std::int32_t manager, std::int32_t task, std::int32_t,
                                        std::int32_t kind_flags, std::int32_t length,
                                        const unsigned char* data, char* folder, const char* file) {
  // The third argument is not used.
  plclink::write_monitor(manager, task, kind_flags, length, data, plclink::MonitorForms::with_dump,
                         folder, file);
  return plclink::kOk;
}

PLCLINK_API std::int32_t SendMonitor(std::int32_t manager, std::int32_t task, std::int32_t,
                                     std::int32_t kind_flags, std::int32_t length,
                                     const unsigned char* data) {
  // The older form: no dump body and never a log file.
  plclink::write_monitor(manager, task, kind_flags, length, data,
                         plclink::MonitorForms::without_dump, nullptr, nullptr);
  return plclink::kOk;
}
