// Exports of the Ethernet destination lists.
#include "plclink/destinations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/sync.h"

#include "ethernet/destination_list.h"
#include "tasks/install_paths.h"
#include "plclink/object_names.h"

namespace plclink {
namespace {

namespace fs = std::filesystem;

// Only the file name is given; settings_file_path decides the folder, so both list files always
// resolve from the same place.
fs::path list_file(const char* name) {
  return settings_file_path(name);
}

// Only exactly kLongListSize (254) counts as long; any other size, including 0 or a negative one,
// uses the first file alone.
bool is_long_list(int size) {
  return size == kLongListSize;
}

// The list files are read and written whole under one named mutex, so that
// no process reads a file that another is rewriting.
class ListLock {
 public:
  // When the named mutex cannot be opened or created, the lock holds nothing and the list work
  // goes on without it. An abandoned wait also counts as held, so the destructor releases it.
  ListLock() {
    auto mutex = platform::NamedMutex::open_or_create(kDestListMutexName);
    if (!mutex) return;
    mutex_ = std::move(mutex).value();
    const platform::WaitResult r = mutex_.wait();
    locked_ = r == platform::WaitResult::signalled || r == platform::WaitResult::abandoned;
  }
  // Releases only what the constructor acquired, so a failed open or wait releases nothing.
  ~ListLock() {
    if (locked_) mutex_.release();
  }
  // Copying is deleted because two owners would release the same mutex twice.
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  platform::NamedMutex mutex_;
  bool locked_ = false;
};

// Append mode creates an empty file without truncating one that appears meanwhile. An error from
// exists is treated as a missing file, and an empty path is skipped.
void create_when_missing(const fs::path& file) {
  std::error_code ec;
  if (file.empty() || fs::exists(file, ec)) return;
  std::ofstream create(file, std::ios::binary | std::ios::app);
}

// Station 70 searches the second file first and then the first; station 3 does the reverse.
// Returns 1 with `entry` filled, or 0 with `entry` untouched.
int find_one(DestinationEntry* entry, std::int32_t station) {
  const fs::path first = list_file(kDestinationFile);
  const fs::path second = list_file(kDestinationFile65);
  const fs::path& own = station > kFirstFileLastStation ? second : first;
  const fs::path& other = station > kFirstFileLastStation ? first : second;
  ListLock lock;
  // Only the station's own file is created; a missing other file just gives nullopt.
  create_when_missing(own);
  // Lists written by earlier versions may hold a station in the other
  // file; it is looked for there too, so that no written entry is lost.
  std::optional<DestinationEntry> found = find_destination(own, station);
  if (!found) found = find_destination(other, station);
  if (!found) return 0;
  *entry = *found;
  return 1;
}

// The limit shrinks by what is already read, so both files together never give more than 254
// entries. For example, 64 lines from the first file leave a limit of 190 for the second. Even for
// a short list the limit is kLongListSize, so the caller's buffer must hold that many.
int read_list(DestinationEntry* entries, std::int32_t size) {
  std::vector<fs::path> files{list_file(kDestinationFile)};
  if (is_long_list(size)) files.push_back(list_file(kDestinationFile65));
  ListLock lock;
  std::size_t total = 0;
  for (const fs::path& file : files) {
    create_when_missing(file);
    for (const DestinationEntry& entry :
         read_destinations(file, static_cast<std::size_t>(kLongListSize) - total)) {
      entries[total++] = entry;
    }
  }
  return static_cast<int>(total);
}

// A null `entries` passes only with a count of 0 or less; a negative count becomes an empty span.
// Returns the lines written, or -1 on failure.
int write_list(const DestinationEntry* entries, std::int32_t count, std::int32_t size,
               StationFiles spread) {
  if (entries == nullptr && count > 0) return -1;
  DestinationFiles files{list_file(kDestinationFile), std::nullopt};
  if (is_long_list(size)) files.second = list_file(kDestinationFile65);
  std::span<const DestinationEntry> list(entries, static_cast<std::size_t>(std::max(count, 0)));
  // The lock covers both file rewrites, so readers see either the old or the new lists.
  ListLock lock;
  return write_destinations(files, list, spread).value_or(-1);
}

}  // namespace
}  // namespace plclink

using namespace plclink;

// A null pointer gives 0, the same as a station that is not found.
PLCLINK_API std::int32_t QorOneGetMultiEther(DestinationEntry* entry, std::int32_t station) {
  if (entry == nullptr) return 0;
  return find_one(entry, station);
}

PLCLINK_API std::int32_t QorReadMultiEther(DestinationEntry* entries, std::int32_t size) {
  if (entries == nullptr) return 0;
  return read_list(entries, size);
}

// first_only puts stations above 64 into the first file as well, and the second file is never
// touched.
PLCLINK_API std::int32_t QorWriteMultiEther(const DestinationEntry* entries, std::int32_t count) {
  return write_list(entries, count, kShortListSize, StationFiles::first_only);
}

// Only size 254 adds the second file; by_station then sends each station to its own file.
PLCLINK_API std::int32_t QorWriteMultiEther2(const DestinationEntry* entries, std::int32_t count,
                                             std::int32_t size) {
  return write_list(entries, count, size, StationFiles::by_station);
}

PLCLINK_API std::int32_t QorSearchMultiEther(const DestinationEntry* entries, std::int32_t count,
                                             const DestinationEntry* probe, std::int32_t field) {
  // Bad arguments give -1, the same result as no match.
  if (entries == nullptr || probe == nullptr || count <= 0) return -1;
  return search_destinations(std::span(entries, static_cast<std::size_t>(count)), *probe, field);
}
