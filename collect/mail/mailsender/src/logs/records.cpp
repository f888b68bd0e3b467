/*
 * Deletes expired record files and writes transcripts. CleanUpRecords scans the log folder and its
 * Send and Receive subfolders for .msd and .mrv files, collects those last written before the
 * limit, and removes them. For .msd files in the send log, it first deletes the files listed on
 * their first line. Transcript writes one file and remembers the first failure, so later writes
 * are skipped.
 */
#include "logs/records.h"

#include <string>
#include <system_error>
#include <vector>

#include "mailfiles/logged_attachments.h"
#include "platform/text.h"

namespace mailsender {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFirstLineMax = 511;

// The attachment list that begins a sent mail's record.
std::string first_line(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // At most 511 bytes are read, so a longer list is cut at that point.
  std::string line(kFirstLineMax, '\0');
  in.read(line.data(), static_cast<std::streamsize>(line.size()));
  // gcount trims the buffer to what was read, so a short or unreadable file gives a shorter or
  // empty line.
  line.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

bool older_than(const fs::path& file, TimePoint limit) {
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  // A file whose time cannot be read is treated as not expired and is kept.
  if (ec) return false;
  return std::chrono::file_clock::to_sys(written) < limit;
}

}  // namespace

void CleanUpRecords(const MailFolders& folders, int record_days, TimePoint now) {
  // record_days 7 puts the limit 168 hours before now.
  const TimePoint limit = now - std::chrono::hours(24) * record_days;
  const fs::path log = folders.GetLogFolder();
  const fs::path sent = folders.GetSendLogFolder();
  const std::vector<fs::path> places = {log, sent, folders.GetReceiveLogFolder()};
  for (const char* extension : {".msd", ".mrv"}) {
    for (const fs::path& place : places) {
      std::error_code ec;
      std::vector<fs::path> expired;
      // Expired paths are gathered first and removed after the scan, so the directory does not
      // change while it is being iterated.
      for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (!platform::iequals(file.extension().string(), extension)) continue;
        // With no days to keep, every record goes, whatever its time.
        if (!it->is_regular_file(ec) || (record_days > 0 && !older_than(file, limit))) continue;
        expired.push_back(file);
      }
      for (const fs::path& file : expired) {
        // Only the records of sent mail list files, on their first line.
        if (place == sent && platform::iequals(extension, ".msd")) {
          mailfiles::DeleteListedFiles(first_line(file), log);
        }
        // A failed removal is ignored; the file still matches at the next clean-up and is tried
        // again.
        fs::remove(file, ec);
      }
    }
  }
}

bool Transcript::open(const fs::path& file) {
  out_ = std::ofstream(file, std::ios::binary | std::ios::trunc);
  failed_ = !out_;
  return !failed_;
}

void Transcript::write(std::string_view text) {
  if (failed_) return;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out_) failed_ = true;
}

void Transcript::close() {
  if (out_.is_open()) {
    out_.close();
    if (out_.fail()) failed_ = true;
  }
}

}  // namespace mailsender
