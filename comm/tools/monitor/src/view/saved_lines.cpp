/*
 * Rebuilds logged lines from the fixed-size records of a ring and writes them to a file.
 * join_records pulls records through a RecordSource and pushes each joined line to a LineSink.
 * save_records supplies a sink that writes to an ofstream.
 */
#include "view/saved_lines.h"

#include <fstream>
#include <string>

#include "plclink/log_record.h"

namespace commmonitor {
namespace {

// "%03d " before the bracket of a device-log line.
constexpr std::size_t kDeviceLinePrefix = 4;

}  // namespace

bool begins_line(std::string_view record, bool device_log) {
  const std::size_t at = device_log ? kDeviceLinePrefix : 0;
  // "%03d " is four characters, so in "001 [S]:" the bracket is at index 4; a record no longer
  // than the prefix never begins a line.
  return record.size() > at && record[at] == '[';
}

int join_records(int count, int limit, bool device_log, const RecordSource& record,
                 const LineSink& sink) {
  const int end = std::min(count, limit);
  int failures = 0;
  for (int i = 0; i < end; ++i) {
    std::string line = record(i);
    std::size_t last_piece = line.size();
    // A line continues only while its last piece was full length. For example, records of 118, 118
    // and 40 characters, where none after the first begins a line, join into one 276-character
    // line, and i moves past all three.
    while (last_piece == plclink::kLogRecordText && i + 1 < end) {
      std::string next = record(i + 1);
      if (begins_line(next, device_log)) break;
      last_piece = next.size();
      line += next;
      ++i;
    }
    if (!sink(line)) ++failures;
  }
  return failures;
}

SaveResult save_records(const std::filesystem::path& file, int count, int limit, bool device_log,
                        const RecordSource& record) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return SaveResult::not_made;
  const int failures = join_records(count, limit, device_log, record, [&](std::string_view line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
    if (out.good()) return true;
    // Clearing the error state lets later lines still be tried; the failure is counted instead.
    out.clear();
    return false;
  });
  out.close();
  // Flushing on close can fail, so out.fail() after close also gives not_written.
  return failures == 0 && !out.fail() ? SaveResult::saved : SaveResult::not_written;
}

}  // namespace commmonitor
