// pcbackup: the extractor at the front of every PCBackup.exe. Run in a
// folder, it writes the files of the archive appended to its own program
// file into that folder, each replacing a file of its name in one step.
// Names that would leave the folder (absolute, "..") are refused. It needs
// nothing but the C library, so it runs where the suite is not installed.
//
// Exit status: 0 every file written, 1 a file could not be written or was
// refused, 2 the program holds no archive or a broken one.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lha/stored_reader.h"
#include "platform/program_help.h"
#include "self_extract.h"

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folders of `name` below the current folder.
bool make_folders(const std::string& name) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The file `name` with `bytes`, written beside it and renamed into place.
bool extract(const lha::StoredEntry& entry, std::string_view bytes) {
  if (!make_folders(entry.name)) return false;
  const std::string temporary = entry.name + ".pcbackup-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return false;
  }
  const struct timeval times[2] = {{static_cast<time_t>(entry.mtime), 0}, {static_cast<time_t>(entry.mtime), 0}};
  ::utimes(temporary.c_str(), times);
  if (::rename(temporary.c_str(), entry.name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}


constexpr std::string_view kUsage =
    "usage: PCBackup.exe\n"
    "A backup made by backuptool: writes the files it holds into the current folder\n"
    "(an existing file of the same name is replaced) and lists them.\n";
constexpr platform::ProgramHelp kHelp{.name = "pcbackup", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) {
    std::fprintf(stderr, "pcbackup: cannot read its own program file: %s\n", std::strerror(errno));
    return 2;
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "pcbackup: cannot read its own program file: %s\n", std::strerror(errno));
    return 2;
  }
  const std::string_view program(static_cast<const char*>(mapped), size);
  std::uint64_t offset = 0, length = 0;
  if (size < backuptool::kTrailerSize ||
      !backuptool::archive_span(program.substr(size - backuptool::kTrailerSize), size, offset, length)) {
    std::fprintf(stderr, "pcbackup: this program holds no backup\n");
    return 2;
  }
  const std::string_view archive = program.substr(offset, length);
  auto entries = lha::read_stored_entries(archive);
  if (!entries) {
    std::fprintf(stderr, "pcbackup: the backup is broken: %s\n", entries.error().message.c_str());
    return 2;
  }
  int status = 0;
  for (const lha::StoredEntry& entry : *entries) {
    const std::string_view bytes = archive.substr(entry.offset, entry.size);
    if (!lha::is_safe_entry_name(entry.name)) {
      std::fprintf(stderr, "pcbackup: %s: refused, the name leaves this folder\n", entry.name.c_str());
      status = 1;
    } else if (lha::crc16(bytes) != entry.crc) {
      std::fprintf(stderr, "pcbackup: %s: refused, its bytes are damaged\n", entry.name.c_str());
      status = 1;
    } else if (!extract(entry, bytes)) {
      std::fprintf(stderr, "pcbackup: %s: %s\n", entry.name.c_str(), std::strerror(errno));
      status = 1;
    } else {
      std::printf("%s\n", entry.name.c_str());
    }
  }
  return status;
}
