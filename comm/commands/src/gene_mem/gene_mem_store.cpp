/*
 * Keeps named items in the PLC's general memory behind the 512-byte directory. Each public
 * operation checks the task and the name, then runs `begin`: task check, an optional transaction
 * lock and the support check. It then reads the directory, changes a local copy and writes that
 * copy back sealed. `store_item` works in two phases. First it writes the directory marked
 * updating, holding both the old and the new entries. It then writes the data fragment by
 * fragment, and a closing write marks the directory valid and drops either the old or the new
 * entries. `pack_gene_mem` copies each item to a file, writes an empty directory and stores the
 * items back from the low addresses. `g_clock`, set by `set_gene_mem_clock`, dates every directory
 * built here.
 */
#include "gene_mem/gene_mem_store.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "command_frame.h"
#include "command_texts.h"
#include "commands/command_template.h"
#include "gene_mem/gene_mem_directory.h"
#include "general_memory/general_memory.h"
#include "plccmd/file_codes.h"
#include "plclink/codes.h"
#include "plclink/network.h"
#include "plclink/status_reads.h"
#include "platform/folders.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// The PLC's answer to a command it does not know.
constexpr int kPlcUnsupported = -42;
// Tested in `ext_byte1` of the extended status; a PLC without this bit has no area, which gives
// `kErrStoreMissing`.
constexpr std::uint8_t kGeneralMemoryBit = 0x04;
// `ext_long` counts kilobytes, so 4 becomes an `area_size` of 4096 bytes.
constexpr std::int64_t kKilobyte = 1024;
// What the windows of a store count besides the data: the two directory
// writes; of a pack, one fresh directory and two directory writes a name.
constexpr std::int32_t kStoreDirectoryBytes = 2 * kGeneMemDirectorySize;
constexpr std::int32_t kPackBytesPerName = 2 * kGeneMemDirectorySize;

// Null until `set_gene_mem_clock` sets it; while null, `now()` falls back to the platform's local
// time.
GeneMemClock g_clock = nullptr;

platform::LocalTime now() { return g_clock != nullptr ? g_clock() : platform::local_time(); }

// The extended status: whether the PLC has the area, and what the
// directory records of it.
int support_check(OpenRecord& open, int station, GeneMemFacts& facts) {
  plclink::PlcStatus status{};
  const int read = QorExRT(&open, static_cast<std::int16_t>(station), &status);
  // A PLC that does not know the extended status read is treated the same as one without the area.
  if (read == kPlcUnsupported) return kErrStoreMissing;
  if (read != plclink::kOk) return read;
  if ((status.ext_byte1 & kGeneralMemoryBit) == 0) return kErrStoreMissing;
  // Kilobytes to bytes, clamped into the range of int32: a negative count gives 0 and an oversize
  // one gives the int32 maximum.
  const std::int64_t bytes =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(status.ext_long) * kKilobyte, 0,
                               std::numeric_limits<std::int32_t>::max());
  // `facts` is written only on success, so on any error the caller's facts are left as they were.
  facts = {status.model_code, static_cast<std::int32_t>(bytes), status.ext_byte2};
  return plclink::kOk;
}

// Reads and checks the directory: 0, -10402 (then `directory` holds what
// was read), or the transfer's error.
int read_directory(OpenRecord& open, int station, GeneMemDirectory& directory) {
  std::array<std::uint8_t, kGeneMemDirectorySize> bytes{};
  std::int32_t received = 0;
  GeneralRead request;
  request.station = station;
  request.first = 0;
  request.last = static_cast<std::int32_t>(kGeneMemDirectorySize) - 1;
  request.buffer = bytes.data();
  if (const int read = read_general_memory(open, request, received); read != plclink::kOk) {
    return read;
  }
  // The struct is filled before the size check, so the caller sees what arrived even when the
  // result is `kErrStoreDirectory`.
  directory = gene_mem_directory_from(bytes);
  // A short read counts as an invalid directory, the same as a bad mark or check word; `store`
  // answers that by building a fresh directory.
  if (received != static_cast<std::int32_t>(kGeneMemDirectorySize)) return kErrStoreDirectory;
  return check_gene_mem_directory(directory);
}

int write_directory(OpenRecord& open, int station, GeneMemDirectory& directory,
                    const TransferProgress& progress) {
  // The seal goes into the caller's struct before serialising, so the check word covers the
  // current state and the caller keeps the sealed copy.
  seal_gene_mem_directory(directory);
  const auto bytes = gene_mem_bytes(directory);
  GeneralWrite request;
  request.station = station;
  request.first = 0;
  request.data = bytes;
  request.progress = progress;
  return write_general_memory(open, request);
}

// Tells the PLC where the used area ends; a PLC that does not know the
// command has nothing to be told.
int send_area_end(OpenRecord& open, int station, const GeneMemDirectory& directory) {
  const int sent =
      Qor43(&open, static_cast<std::int16_t>(station), gene_mem_area_end(directory));
  // -42 means the PLC has no such command, and that is taken as success.
  return sent == kPlcUnsupported ? plclink::kOk : sent;
}

// The window a transfer of the store steps: none when the record hides
// them, else `window`.
TransferProgress stepping(const OpenRecord& open, CProgressDlg* window) {
  // Without a window from the caller, or when the record hides progress, transfers run with no
  // window at all.
  if (window == nullptr || !wants_progress(open, true)) {
    return {TransferProgress::Kind::none, nullptr};
  }
  return {TransferProgress::Kind::caller, window};
}

// The bytes of an item to store: from memory or from a file.
class StoreSource {
 public:
  // The span is held, not copied, so the caller's bytes must outlive the source.
  static StoreSource memory(std::span<const std::uint8_t> data) {
    StoreSource source;
    source.memory_ = data;
    return source;
  }
  static StoreSource file(const std::filesystem::path& path) {
    StoreSource source;
    // Only a pointer to the path is kept; the path must outlive the source, as `files[i]` does in
    // the pack.
    source.path_ = &path;
    return source;
  }

  // The size, or -10302 when a file cannot be examined.
  int size(std::int64_t& size) const {
    if (path_ == nullptr) {
      size = static_cast<std::int64_t>(memory_.size());
      return plclink::kOk;
    }
    std::error_code failed;
    const auto length = std::filesystem::file_size(*path_, failed);
    if (failed) return kErrFileRead;
    size = static_cast<std::int64_t>(length);
    return plclink::kOk;
  }
  int open() {
    // A memory source needs no opening; a file is opened only once the marking write has gone out.
    if (path_ == nullptr) return plclink::kOk;
    in_.open(*path_, std::ios::binary);
    return in_ ? plclink::kOk : kErrFileOpen;
  }
  // The next `count` bytes.
  int next(std::size_t count, std::vector<std::uint8_t>& bytes) {
    try {
      // The vector is reused across fragments and resized to each fragment's size; a failed
      // allocation gives `kErrNoBuffer`.
      bytes.resize(count);
    } catch (const std::bad_alloc&) {
      return kErrNoBuffer;
    }
    if (path_ == nullptr) {
      // Callers ask for the fragment sizes in entry order, and their sum is the size that `size()`
      // reported, so the offset walks the span once.
      std::copy_n(memory_.begin() + static_cast<long>(offset_), count, bytes.begin());
      offset_ += count;
      return plclink::kOk;
    }
    in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A file that yields fewer bytes than asked for, such as one that shrank since `size()`, gives
    // `kErrFileRead`.
    return in_.gcount() == static_cast<std::streamsize>(count) ? plclink::kOk : kErrFileRead;
  }

 private:
  std::span<const std::uint8_t> memory_;
  std::size_t offset_ = 0;
  const std::filesystem::path* path_ = nullptr;
  std::ifstream in_;
};

// Stores an item into `directory` (read from the PLC, or fresh): the
// marking write, the data, the closing write and the area end. `window`:
// the caller's window (the pack's), else the store opens its own.
int store_item(OpenRecord& open, int station, GeneMemDirectory& directory,
               const GeneMemName& name, StoreSource& source, CProgressDlg* window,
               CommandResources& resources) {
  std::int64_t size = 0;
  if (const int sized = source.size(size); sized != plclink::kOk) return sized;

  // The plan works on a copy, so `directory` stays as it was until the closing write succeeds.
  GeneMemStorePlan plan = plan_gene_mem_store(directory, name, size);
  if (plan.result != plclink::kOk) return plan.result;
  GeneMemDirectory& changed = plan.directory;

  std::optional<CommandProgress> own;
  if (window == nullptr && wants_progress(open, true)) {
    // The range counts the data plus the two directory writes: a 3000-byte item gives 4024,
    // clamped to the int32 maximum.
    own.emplace(open, resources,
                CommandProgress::Texts{kStrGeneralWriteTitle, kStrGeneralWriteMessage},
                static_cast<std::int32_t>(std::min<std::int64_t>(
                    size + kStoreDirectoryBytes, std::numeric_limits<std::int32_t>::max())),
                false);
    window = &own->dialog();
  }
  const TransferProgress progress = stepping(open, window);

  changed.state = kGeneMemUpdating;
  // This marking write holds both the old and the new entries with the updating state.
  int result = write_directory(open, station, changed, progress);
  // A cancel of the marking write does not return early: it skips the data, and the closing write
  // below then drops the new entries and sets the state back to valid.
  if (result != plclink::kOk && result != plclink::kErrCancelled) return result;
  if (result == plclink::kOk) result = source.open();
  std::vector<std::uint8_t> bytes;
  for (const int index : plan.new_entries) {
    if (result != plclink::kOk) break;
    const GeneMemEntry& entry = changed.entries[index];
    // A 0-byte item's entry has its last address at first - 1, so `entry_size` gives 0. A write of
    // 0 bytes returns at once without sending anything.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(entry_size(entry), 0));
    result = source.next(count, bytes);
    if (result != plclink::kOk) break;
    GeneralWrite write;
    write.station = station;
    write.first = entry.first;
    write.data = bytes;
    write.progress = progress;
    result = write_general_memory(open, write);
  }

  changed.state = kGeneMemValid;
  // On success the old item's entries go; on failure the new ones go, so the old item stays
  // listed.
  free_gene_mem_entries(changed, result == plclink::kOk ? plan.old_entries : plan.new_entries);
  // The closing write must get through whatever stopped the data, and a
  // cancel after the data are complete must not undo the item: it goes out
  // without a cancel (and without a window after a failure).
  TransferProgress closing = result == plclink::kOk
                                 ? progress
                                 : TransferProgress{TransferProgress::Kind::none, nullptr};
  closing.cancellable = false;
  const int closed = write_directory(open, station, changed, closing);
  // An error from the data takes precedence; the closing write's result counts only when the data
  // got through.
  if (result == plclink::kOk) result = closed;
  // The caller's directory advances only when the PLC holds the closed state; the pack relies on
  // this to carry `fresh` from one item to the next.
  if (closed == plclink::kOk) directory = changed;
  if (result != plclink::kOk) return result;
  // Reached only when the closing write succeeded, so `directory` already equals `changed` here.
  return send_area_end(open, station, directory);
}

// Reads an item into memory or into a file. `window`: the pack's.
int read_item(OpenRecord& open, int station, const GeneMemName& name, std::uint8_t* buffer,
              const std::filesystem::path* path, CProgressDlg* window,
              CommandResources& resources) {
  GeneMemDirectory directory{};
  if (const int read = read_directory(open, station, directory); read != plclink::kOk) {
    return read;
  }
  const std::int64_t size = gene_mem_item_size(directory, &name);
  // A missing name and an item of 0 bytes both give `kErrStoreNoItem`; the pack relies on this to
  // skip empty items.
  if (size <= 0) return kErrStoreNoItem;
  std::optional<CommandProgress> own;
  if (window == nullptr && wants_progress(open, true)) {
    own.emplace(open, resources,
                CommandProgress::Texts{kStrGeneralReadTitle, kStrGeneralReadMessage},
                static_cast<std::int32_t>(
                    std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max())),
                true);
    window = &own->dialog();
  }
  const TransferProgress progress = stepping(open, window);

  std::ofstream out;
  if (path != nullptr) {
    // An existing file is truncated; any failure below removes it.
    out.open(*path, std::ios::binary | std::ios::trunc);
    if (!out) return kErrFileOpen;
  }
  int result = plclink::kOk;
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;
  // Fragments are concatenated in entry order, so a memory buffer must hold `gene_mem_item_size`
  // bytes for this name.
  for (const int index : gene_mem_item_entries(directory, name)) {
    const GeneMemEntry& entry = directory.entries[index];
    const std::int64_t count = entry_size(entry);
    if (count <= 0) continue;
    GeneralRead request;
    request.station = station;
    request.first = entry.first;
    request.last = entry.last;
    request.progress = progress;
    if (path == nullptr) {
      request.buffer = buffer + offset;
    } else {
      try {
        bytes.resize(static_cast<std::size_t>(count));
      } catch (const std::bad_alloc&) {
        result = kErrNoBuffer;
        break;
      }
      request.buffer = bytes.data();
    }
    std::int32_t received = 0;
    result = read_general_memory(open, request, received);
    // A fragment that arrives short counts as a bad reply, even when the transfer itself reported
    // success.
    if (result == plclink::kOk && received != count) result = plclink::kErrBadReply;
    if (result != plclink::kOk) break;
    if (path != nullptr) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
      if (!out) result = kErrFileWrite;
    }
    if (result != plclink::kOk) break;
    offset += count;
  }
  if (path != nullptr) {
    out.close();
    // Errors that surface only at close are still caught, and a failed read removes the partial
    // file.
    if (result == plclink::kOk && out.fail()) result = kErrFileWrite;
    if (result != plclink::kOk) {
      std::error_code ignored;
      std::filesystem::remove(*path, ignored);
    }
  }
  return result;
}

// The store's common start: task check, the name, the transaction lock
// (when the operation takes it) and the support check.
struct Operation {
  int result = plclink::kOk;
  std::optional<TaskCommand> command;
  GeneMemFacts facts;
};

void begin(Operation& operation, OpenRecord& open, int station, bool lock) {
  // The command lives in `operation`, so it stays alive until the operation goes out of scope.
  operation.command.emplace(open);
  if ((operation.result = operation.command->status()) != plclink::kOk) return;
  // `init_gene_mem` and `delete_gene_mem` do not ask for the lock; store, read and pack do.
  if (lock && (operation.result = operation.command->lock_transaction()) != plclink::kOk) return;
  operation.result = support_check(open, station, operation.facts);
}

// The name argument: -10028 for a missing, empty or too long name.
std::optional<GeneMemName> name_argument(const char* name) {
  // A null name gives nullopt, which the callers turn into `kErrBadArgument`.
  if (name == nullptr) return std::nullopt;
  return gene_mem_name(name);
}

int store(OpenRecord& open, int station, const char* name, StoreSource source) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<GeneMemName> field = name_argument(name);
  if (!field) return plclink::kErrBadArgument;
  Operation operation;
  begin(operation, open, station, true);
  if (operation.result != plclink::kOk) return operation.result;
  GeneMemDirectory directory{};
  const int read = read_directory(open, station, directory);
  // A directory with a bad mark, a bad check word or a short read is replaced by a fresh, empty
  // one. The store therefore drops whatever that directory listed.
  if (read == kErrStoreDirectory) {
    directory = build_gene_mem_directory(operation.facts, now());
  } else if (read != plclink::kOk) {
    return read;
  }
  CommandResources resources;
  return store_item(open, station, directory, *field, source, nullptr, resources);
}

int read(OpenRecord& open, int station, const char* name, std::uint8_t* buffer,
         const std::filesystem::path* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<GeneMemName> field = name_argument(name);
  if (!field) return plclink::kErrBadArgument;
  Operation operation;
  begin(operation, open, station, true);
  if (operation.result != plclink::kOk) return operation.result;
  CommandResources resources;
  return read_item(open, station, *field, buffer, path, nullptr, resources);
}

// Each byte up to the first NUL becomes two uppercase hex digits; for example "AB" becomes "4142".
// This keeps any name bytes usable in a file name.
std::string hex_name(const GeneMemName& name) {
  std::string text;
  char two[3];
  for (const char c : name) {
    if (c == 0) break;
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    text += two;
  }
  return text;
}

// A fresh owner-only folder for a pack's items; empty when none can be had.
std::filesystem::path make_pack_folder() {
  const platform::LocalTime time = platform::local_time();
  char stamp[32];
  // The stamp is the local date and time as year, month and day, then hour, minute and second, all
  // as digits.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  const std::filesystem::path base = platform::temp_dir();
  constexpr int kAttempts = 100;
  // Up to 100 names are tried: the bare stamp, then suffixes -1 to -99. An existing folder, or an
  // error while checking for one, moves on to the next name.
  for (int n = 0; n < kAttempts; ++n) {
    std::string name = std::string(kPackFolderPrefix) + stamp;
    if (n > 0) name += "-" + std::to_string(n);
    const std::filesystem::path folder = base / name;
    std::error_code failed;
    if (std::filesystem::exists(folder, failed) || failed) continue;
    if (platform::ensure_dir(folder)) return folder;
  }
  return {};
}

}  // namespace

void set_gene_mem_clock(GeneMemClock clock) { g_clock = clock; }

int init_gene_mem(OpenRecord& open, int station) {
  Operation operation;
  // No lock is taken, and the fresh empty directory is written without telling the PLC an area
  // end.
  begin(operation, open, station, false);
  if (operation.result != plclink::kOk) return operation.result;
  GeneMemDirectory directory = build_gene_mem_directory(operation.facts, now());
  return write_directory(open, station, directory, {});
}

int delete_gene_mem(OpenRecord& open, int station, const char* name) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<GeneMemName> field = name_argument(name);
  if (!field) return plclink::kErrBadArgument;
  Operation operation;
  begin(operation, open, station, false);
  if (operation.result != plclink::kOk) return operation.result;
  GeneMemDirectory directory{};
  if (const int read = read_directory(open, station, directory); read != plclink::kOk) {
    return read;
  }
  // Every fragment of the name is freed together, then the PLC is told the new area end.
  const std::vector<int> entries = gene_mem_item_entries(directory, *field);
  if (entries.empty()) return kErrStoreNoItem;
  free_gene_mem_entries(directory, entries);
  if (const int written = write_directory(open, station, directory, {});
      written != plclink::kOk) {
    return written;
  }
  return send_area_end(open, station, directory);
}

int store_gene_mem_file(OpenRecord& open, int station, const char* name,
                        const std::filesystem::path& path) {
  return store(open, station, name, StoreSource::file(path));
}

int store_gene_mem_memory(OpenRecord& open, int station, const char* name,
                          const std::uint8_t* data, std::int32_t size) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  // A negative size, or a null pointer with a positive size, is refused; a null pointer with size
  // 0 stores an empty item.
  if (size < 0 || (data == nullptr && size > 0)) return plclink::kErrBadArgument;
  return store(open, station, name,
               StoreSource::memory(std::span<const std::uint8_t>(data, static_cast<std::size_t>(size))));
}

int read_gene_mem_file(OpenRecord& open, int station, const char* name,
                       const std::filesystem::path& path) {
  return read(open, station, name, nullptr, &path);
}

int read_gene_mem_memory(OpenRecord& open, int station, const char* name, std::uint8_t* buffer) {
  // The task check comes first, so a closed task reports `kErrTaskNotOpen` even when the buffer is
  // null.
  if (buffer == nullptr) return plclink::task_is_open(open) ? plclink::kErrBadArgument
                                                            : plclink::kErrTaskNotOpen;
  return read(open, station, name, buffer, nullptr);
}

int gene_mem_data_size(OpenRecord& open, int station, const char* name, std::int32_t& size) {
  // `size` is zeroed first, so every failure leaves it at 0. There is no support check or lock
  // here, and a null name sums all used entries.
  size = 0;
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  std::optional<GeneMemName> field;
  if (name != nullptr) {
    field = gene_mem_name(name);
    if (!field) return plclink::kErrBadArgument;
  }
  GeneMemDirectory directory{};
  if (const int read = read_directory(open, station, directory); read != plclink::kOk) {
    return read;
  }
  const std::int64_t bytes = gene_mem_item_size(directory, field ? &*field : nullptr);
  size = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
  return plclink::kOk;
}

int pack_gene_mem(OpenRecord& open, int station) {
  Operation operation;
  begin(operation, open, station, true);
  if (operation.result != plclink::kOk) return operation.result;
  GeneMemDirectory directory{};
  if (const int read = read_directory(open, station, directory); read != plclink::kOk) {
    return read;
  }
  std::vector<GeneMemName> names;
  // Names are kept once each, in the order of their first entry.
  for (const GeneMemEntry& entry : directory.entries) {
    if (!entry_used(entry)) continue;
    GeneMemName name{};
    std::copy_n(entry.name, kGeneMemNameChars, name.begin());
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  const std::int64_t used = gene_mem_item_size(directory, nullptr);
  CommandResources resources;
  // The range counts each used byte twice (read, then written) plus one fresh directory and two
  // directory writes per name. For example, 2 items of 1000 bytes in all give 2000 + 512 + 2048 =
  // 4560.
  CommandProgress window(open, resources,
                         CommandProgress::Texts{kStrGeneralPackTitle, kStrGeneralPackMessage},
                         static_cast<std::int32_t>(std::min<std::int64_t>(
                             2 * used + static_cast<std::int64_t>(kGeneMemDirectorySize) +
                                 kPackBytesPerName * static_cast<std::int64_t>(names.size()),
                             std::numeric_limits<std::int32_t>::max())),
                         false);
  const std::filesystem::path folder = make_pack_folder();
  if (folder.empty()) return kErrFileOpen;

  // Every item into a file of its own, in the order of its first entry.
  std::vector<std::filesystem::path> files;
  int result = plclink::kOk;
  for (std::size_t i = 0; i < names.size() && result == plclink::kOk; ++i) {
    char prefix[32];
    // Files are numbered from 01 in name order, e.g. "QOR01_4142.bin" for the name "AB".
    std::snprintf(prefix, sizeof prefix, "QOR%02zu_", i + 1);
    const std::filesystem::path file = folder / (prefix + hex_name(names[i]) + ".bin");
    // The file is created owner-only first; `read_item` then opens that same file and truncates
    // it.
    if (!platform::create_private_file(file)) {
      result = kErrFileOpen;
      break;
    }
    result = read_item(open, station, names[i], nullptr, &file, &window.dialog(), resources);
    // An item of 0 bytes has nothing to keep and is not stored again.
    if (result == kErrStoreNoItem) {
      result = plclink::kOk;
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      // An empty path keeps `files` aligned index by index with `names`.
      files.emplace_back();
      continue;
    }
    files.push_back(file);
  }
  const auto discard_files = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  };
  if (result != plclink::kOk) {
    // The store in the PLC is as it was: the copies are not needed.
    discard_files();
    return result;
  }

  // The old directory is overwritten here, so from this point the files hold the only copies.
  GeneMemDirectory fresh = build_gene_mem_directory(operation.facts, now());
  result = write_directory(open, station, fresh, stepping(open, &window.dialog()));
  for (std::size_t i = 0; i < names.size() && result == plclink::kOk; ++i) {
    if (files[i].empty()) continue;
    StoreSource source = StoreSource::file(files[i]);
    // Each store plans from `fresh`, which advances on every success, so the items are laid out
    // from address 512 upward in name order.
    result = store_item(open, station, fresh, names[i], source, &window.dialog(), resources);
  }
  if (result == plclink::kOk) result = send_area_end(open, station, fresh);
  // Items that did not get back into the PLC live on only in their files.
  if (result == plclink::kOk) discard_files();
  return result;
}

}  // namespace plccmd
