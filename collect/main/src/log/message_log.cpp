/*
 * Formats Message.log lines and rewrites the log with the newest line in front. make_log_line
 * builds the line and merge_message_log trims the old content that follows it. write_message_log
 * runs that merge inside the atomic file update and turns a failure into a box caption.
 */
#include "log/message_log.h"

#include <cstdio>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kOldLinesToCut = 1000;
constexpr std::size_t kLastLineEnd = kMessageLogKeep - 2;  // 125,998
}  // namespace

std::string make_log_line(const platform::LocalTime& t, std::string_view text, int code) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string line = stamp;
  line += '>';
  line += text;
  // Text longer than 100 characters is kept whole, so such a line is wider than the others.
  if (text.size() < 100) line.append(100 - text.size(), ' ');
  char tail[16];
  std::snprintf(tail, sizeof tail, "[%2d]\r\n", code);
  line += tail;
  return line;
}

std::string merge_message_log(std::string_view new_line, std::string_view old_content) {
  std::string out(new_line);
  std::string_view old = old_content.substr(0, std::min(old_content.size(), kMessageLogKeep));
  // Lines are counted in 126-byte units, not by their line ends. Old content under 126 bytes
  // counts as no line and is dropped entirely.
  const std::size_t lines = old.size() / kMessageLogLineBytes;
  if (lines == 0) return out;
  // Because old content was capped at 126,000 bytes, this holds only when it is exactly 126,000
  // bytes long. If no CR LF is found, keep stays 0 and all old content is dropped.
  if (lines >= kOldLinesToCut) {
    // The last CR LF whose LF lies at or before byte 125,998.
    std::size_t keep = 0;
    for (std::size_t lf = std::min(kLastLineEnd, old.size() - 1); lf >= 1; --lf) {
      if (old[lf] == '\n' && old[lf - 1] == '\r') {
        keep = lf + 1;
        break;
      }
    }
    old = old.substr(0, keep);
  }
  const std::size_t nul = old.find('\0');
  // Anything after a NUL byte is not carried over.
  if (nul != std::string_view::npos) old = old.substr(0, nul);
  out += old;
  return out;
}

fs::path message_log_path(const fs::path& work_folder) {
  const fs::path folder = platform::resolve_file_ci(work_folder, kLogFolder);
  return platform::resolve_file_ci(folder, kMessageLogName);
}

std::optional<LogFailure> write_message_log(const fs::path& work_folder, std::string_view line,
                                            std::uint32_t wait_ms) {
  const fs::path file = message_log_path(work_folder);
  if (!platform::ensure_dir(file.parent_path())) return LogFailure{"Loging file Open error"};
  // Read, merged and replaced under the file's lock, so that two writers
  // (the main program and its threads, or another program) never lose a
  // line to each other.
  bool read = false;
  const platform::Status written = platform::atomic_file::update(
      file, [&](const std::optional<std::string>& old) -> platform::Result<std::optional<std::string>> {
        read = true;
        return std::optional<std::string>(merge_message_log(line, old.value_or(std::string{})));
      },
      wait_ms);
  // read tells whether the merge callback ran. A failure before it is reported as a read error,
  // and a failure after it as a write error.
  if (!written) return LogFailure{read ? "Loging file Write1 error" : "Loging file Read error"};
  return std::nullopt;
}

}  // namespace tavro
