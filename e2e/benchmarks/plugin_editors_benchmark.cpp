// What the plug-in editors' safe saves and the shared file lock cost:
//   MessageSave/100    msgop saving 100 message numbers (15.6 MB): the work
//                      copy read, then W_WRDMSG.PLC replaced whole under the
//                      write lock (written beside it, synced, renamed)
//   FileMasterSave     a filemaster save (14.6 MB, and the 19.8 kB comments)
//   PlainCopy/<bytes>  the same bytes copied over a file in place, as a save
//                      was done before (no lock, not synced, half a file
//                      while it runs)
//   ReadLockPair       one file access's read lock and unlock (open, lock,
//                      unlock, close), uncontended
//   ReadLockPairWithWriter  the same while another thread takes and lets go
//                      of the write lock without pause
//
//   plugin_editors_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "benchmark_start.h"
#include "definitions/file_master_editor.h"
#include "editorkit/prompts.h"
#include "filelock/file_lock.h"
#include "filelock/shared_file_lock.h"
#include "messages/message_editor.h"
#include "private_world.h"
#include "settingsfiles/file_names.h"

namespace {

namespace fs = std::filesystem;
namespace names = settingsfiles::names;

fs::path work_folder() {
  static const fs::path folder = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("plugin-editors-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// W_WRDMSG.PLC with 100 message numbers.
void write_hundred_messages() {
  std::string bytes(settingsfiles::word_message_offset(settingsfiles::kMessageNumbers + 1), '\0');
  const settingsfiles::WordMessageHead head{settingsfiles::current_header(),
                                            settingsfiles::kMessageNumbers};
  std::memcpy(bytes.data(), &head, sizeof head);
  write_file(work_folder() / names::kWordMessages, bytes);
}

// Saves, each after a change of the current entry's comment, `bytes` a save.
template <typename Editor>
void saves(benchmark::State& state, editorkit::Opened opened, std::size_t bytes) {
  auto* session = std::get_if<std::unique_ptr<editorkit::EditorSession>>(&opened);
  if (session == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  auto& editor = static_cast<Editor&>(**session);
  editor.window_opening();
  int round = 0;
  for (auto _ : state) {
    editor.set_comment("round " + std::to_string(++round));
    editor.command_save();
    if (editor.status() != "Saved") state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  editor.command_exit();
}

editorkit::OpeningRequest request() {
  return editorkit::OpeningRequest{editorkit::WorkFolder(work_folder()), 1, 1,
                                   editorkit::prompts()};
}

void MessageSave(benchmark::State& state) {
  write_hundred_messages();
  saves<msgop::MessageEditor>(state, msgop::open_messages(request()),
                              settingsfiles::word_message_offset(101));
}
BENCHMARK(MessageSave)->Name("MessageSave/100")->Unit(benchmark::kMillisecond)->UseRealTime();

void FileMasterSave(benchmark::State& state) {
  saves<filemaster::FileMasterEditor>(state, filemaster::open_file_masters(request(), {}),
                                      settingsfiles::kUserFileSize);
}
BENCHMARK(FileMasterSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainCopy(benchmark::State& state) {
  const fs::path from = work_folder() / "copy-from";
  const fs::path to = work_folder() / "copy-to";
  write_file(from, std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PlainCopy)
    ->Arg(static_cast<std::int64_t>(settingsfiles::word_message_offset(101)))
    ->Arg(static_cast<std::int64_t>(settingsfiles::kUserFileSize))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void read_pairs(benchmark::State& state) {
  for (auto _ : state) {
    SharedFileLockHandles handles{};
    SharedFileLock(SHARED_FILE_LOCK_OPEN, filelock::kWordMessagesLock, &handles);
    if (SharedFileLock(SHARED_FILE_LOCK_READ_LOCK, nullptr, &handles) != SHARED_FILE_LOCK_OK) {
      state.SkipWithError("no read lock");
    }
    SharedFileLock(SHARED_FILE_LOCK_READ_UNLOCK, nullptr, &handles);
    SharedFileLock(SHARED_FILE_LOCK_CLOSE, nullptr, &handles);
  }
  state.counters["pairs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ReadLockPair(benchmark::State& state) {
  read_pairs(state);
}
BENCHMARK(ReadLockPair)->UseRealTime();

void ReadLockPairWithWriter(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::atomic<long> writes{0};
  std::thread writer([&] {
    while (!stop) {
      filelock::FileLock lock(filelock::kWordMessagesLock, filelock::Side::write);
      if (lock.held()) ++writes;
    }
  });
  read_pairs(state);
  stop = true;
  writer.join();
  state.counters["writes_per_s"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadLockPairWithWriter)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (const auto code =
          bench::start(argc, argv, "plugin_editors_benchmark",
                       "The plug-in editors' safe saves against plain copies, and the shared file\n"
                       "lock with and without a writer.")) {
    return *code;
  }
  const e2e::PrivateWorld world = e2e::use_private_world();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_folder(), ec);
  e2e::remove_private_world(world);
  return 0;
}
