// One synchronous endpoint request carrying a block, against a raw
// Unix-socket ping-pong of the same size between the same two kinds of
// process, so that the endpoint's own cost shows as the ratio of the two.
// The block is a whole request record (9369 bytes) or what a register read
// sends of one (70 bytes).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "benchmark_start.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"

namespace {

constexpr std::int64_t kWholeRecord = 9369;
constexpr std::int64_t kRegisterRead = 70;

// Loops over short reads; end of file or an error part-way returns false.
bool read_all(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Loops over short writes; an error or a zero-byte write returns false.
bool write_all(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// SIGKILL, then waitpid reaps the child so it does not stay a zombie.
void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The child answers each whole record with a 4-byte int, so every iteration is one round trip of
// size bytes out and 4 bytes back.
void BM_RawSocketPingPong(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::vector<char> record(size);
    std::int32_t answer = 10000;
    // When the parent closes its end, read_all fails and the child leaves the loop.
    while (read_all(fds[1], record.data(), record.size()) && write_all(fds[1], &answer, sizeof answer)) {
    }
    // _exit skips the atexit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  ::close(fds[1]);
  std::vector<std::byte> record(size, std::byte{0x41});
  std::int32_t answer = 0;
  for (auto _ : state) {
    if (!write_all(fds[0], record.data(), record.size()) || !read_all(fds[0], &answer, sizeof answer)) {
      state.SkipWithError("ping-pong failed");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  ::close(fds[0]);
  end_child(pid);
  // Only the record bytes are counted: 1000 iterations of 70 bytes report 70000.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RawSocketPingPong)->Arg(kWholeRecord)->Arg(kRegisterRead);

// The child publishes the endpoint and sends its id back through the pipe; an id of 0 tells the
// parent that publishing failed.
void BM_EndpointRequest(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  int ready[2];
  if (::pipe(ready) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    platform::EventLoop loop;
    auto endpoint = platform::Endpoint::publish("", "", loop, [size](const platform::IncomingMessage& m) {
      // Answering 10000 only for a block of the full size lets the parent's check catch a short or
      // wrong block.
      return m.data.size() == size ? 10000 : -1;
    });
    platform::EndpointId id = endpoint ? (*endpoint)->id() : 0;
    write_all(ready[1], &id, sizeof id);
    if (id != 0) loop.run();
    _exit(0);
  }
  ::close(ready[1]);
  platform::EndpointId id = 0;
  const bool got = read_all(ready[0], &id, sizeof id);
  ::close(ready[0]);
  if (!got || id == 0) {
    state.SkipWithError("endpoint could not be published");
    end_child(pid);
    return;
  }
  std::vector<std::byte> record(size, std::byte{0x41});
  // The first request also connects; leave that out of the measurement.
  if (!platform::send_copy_data(id, 0, 10, record)) {
    state.SkipWithError("first request failed");
    end_child(pid);
    return;
  }
  for (auto _ : state) {
    auto answer = platform::send_copy_data(id, 0, 10, record);
    // A missing answer or one other than 10000 ends the run as an error.
    if (!answer || *answer != 10000) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  end_child(pid);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EndpointRequest)->Arg(kWholeRecord)->Arg(kRegisterRead);

}  // namespace

int main(int argc, char** argv) {
  // A value from bench::start means the program exits with that code without running the
  // benchmarks.
  if (const auto code = bench::start(
          argc, argv, "platform_bench",
          "One endpoint request (a caller's hop to a manager) against a raw Unix-socket\n"
          "ping-pong of the same size between two processes.")) {
    return *code;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
