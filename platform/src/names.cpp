#include "platform/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "stale_files.h"

namespace platform {
namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// Creates `dir` owner-only when missing; refuses one that is not ours or
// that others may enter.
Result<std::filesystem::path> private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return system_error("cannot create " + dir.string(), errno);
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return system_error("cannot inspect " + dir.string(), errno);
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a folder");
  if (st.st_uid != ::getuid()) return make_error(dir.string() + " belongs to another user");
  if ((st.st_mode & 077) != 0) {
    if (::chmod(dir.c_str(), 0700) != 0) {
      return make_error(dir.string() + " is open to other users");
    }
  }
  return dir;
}

Result<std::filesystem::path> choose_namespace_dir() {
  if (const char* d = env("PLCSUITE_RUNTIME_DIR")) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(d).parent_path(), ec);
    return private_dir(d);
  }
  if (const char* xdg = env("XDG_RUNTIME_DIR")) {
    auto r = private_dir(std::filesystem::path(xdg) / "plcsuite");
    if (r) return r;
  }
  const std::string leaf = "plcsuite-" + std::to_string(::getuid());
  if (::access("/dev/shm", W_OK) == 0) {
    auto r = private_dir(std::filesystem::path("/dev/shm") / leaf);
    if (r) return r;
  }
  return private_dir(std::filesystem::path("/tmp") / leaf);
}

// The environment can change between tests of one process only through
// setenv before first use, so the choice is made once; a failed choice (a
// folder that could not be made or was refused) is tried again.
struct ChosenNamespace {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};

ChosenNamespace& chosen_namespace() {
  static ChosenNamespace chosen;
  return chosen;
}

}  // namespace

Result<std::filesystem::path> namespace_dir() {
  ChosenNamespace& chosen = chosen_namespace();
  std::lock_guard lock(chosen.mutex);
  if (chosen.path) return *chosen.path;
  auto dir = choose_namespace_dir();
  if (!dir) return dir;
  chosen.path = *dir;
  // Whoever opens the namespace clears away what dead processes left in it.
  detail::sweep_stale_files(*chosen.path);
  return *chosen.path;
}

bool namespace_gone() {
  ChosenNamespace& chosen = chosen_namespace();
  std::lock_guard lock(chosen.mutex);
  if (!chosen.path) return false;
  struct stat st {};
  return ::lstat(chosen.path->c_str(), &st) != 0 && errno == ENOENT;
}

namespace {

// Letters, digits and "-_." as they are; every other byte as %xx.
void append_escaped(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

}  // namespace

std::string object_file_name(std::string_view kind, std::string_view name) {
  std::string out(kind);
  out += '.';
  if (const char* prefix = env("PLCSUITE_NS")) {
    append_escaped(out, prefix);
    out += '.';
  }
  append_escaped(out, name);
  return out;
}

}  // namespace platform
