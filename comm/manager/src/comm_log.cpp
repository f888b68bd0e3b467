#include "comm_log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/folders.h"
#include "plclink_calls.h"

namespace commmanager {
namespace {

template <std::size_t N>
void store(char (&area)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(area, text.data(), length);
  area[length] = '\0';
}

}  // namespace

CommLog::CommLog(int manager, Clock clock) : manager_(manager), clock_(std::move(clock)) {}

void CommLog::UpdateLogFile() {
  char switch_char = '0';
  std::string folder;
  ReadLogSwitch(switch_char, folder, manager_);
  store(folder_, folder);
  if (switch_char != '1') {
    file_name_[0] = '\0';
    folder_[0] = '\0';
    return;
  }
  if (file_name_[0] == '\0') {
    const auto target = log_target(manager_);
    if (!target) return;
    store(file_name_, log_file_name(target->base_name, clock_()));
  }
  // The file is made here, owner-only, before the logger first appends to
  // it (and again should it have gone). The default folder stands for the
  // suite's own folder, which exists once installed; a folder the monitor
  // named is used only when it exists.
  const std::filesystem::path dir(folder_);
  if (dir == default_log_folder()) (void)platform::ensure_dir(dir);
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    (void)platform::create_private_file(dir / file_name_);
  }
}

void CommLog::write(int task, std::uint16_t flags, std::span<const std::byte> data) {
  if (manager_ <= 0) return;
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
  plclink_calls::send_monitor(manager_, task, flags, data.data(), length, folder_, file_name_);
}

}  // namespace commmanager
