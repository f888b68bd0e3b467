// Message.log, the operation log of the main program in the log folder of
// the work folder: 8-bit text, newest line first, kept below 126,000 bytes
// of old lines. Each write replaces the whole file atomically, under the
// file's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/clock.h"

namespace tavro {

inline constexpr const char* kLogFolder = "log";
inline constexpr const char* kMessageLogName = "Message.log";
inline constexpr std::size_t kMessageLogKeep = 126000;
inline constexpr std::size_t kMessageLogLineBytes = 126;  // an old line counts this much

// "2026/12/13 01:02:03>text padded to 100 blanks[100]\r\n"
std::string make_log_line(const platform::LocalTime& time, std::string_view text, int code);

// The new file: the new line, then as much of the old content as is kept
// (nothing when it is shorter than one line; from 1000 lines on, up to the
// last line end at or before byte 125,998; never past a NUL).
std::string merge_message_log(std::string_view new_line, std::string_view old_content);

// Where the log of `work_folder` lies; the folder is found without regard
// to case, so that it is the one the network-error log uses too.
std::filesystem::path message_log_path(const std::filesystem::path& work_folder);

// What went wrong with a write: the caption of the box that shows the line.
struct LogFailure {
  std::string caption;
};

// Writes `line` first in the log of `work_folder`, making the log folder
// when missing. Writers of all processes take turns on the file's lock,
// which is waited for at most `wait_ms`.
std::optional<LogFailure> write_message_log(const std::filesystem::path& work_folder, std::string_view line,
                                            std::uint32_t wait_ms = platform::atomic_file::kWriterWaitMs);

}  // namespace tavro
