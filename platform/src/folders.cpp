#include "platform/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// HOME, else the home folder of the password database. Never the shared
// temporary folder: anyone could prepare the settings found there. Without
// either, the conventional home of users that have none, where nothing can
// be created, so that writes fail with a clear error.
fs::path home_dir() {
  if (const char* h = env("HOME")) return h;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/nonexistent";
}

// Why a folder that exists cannot be trusted with settings, or nullopt.
// Root's folders and our own are trusted unless others may write to them;
// a group that may write is trusted only when it is our own group.
std::optional<std::string> untrusted(const fs::path& dir, const struct stat& st) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return dir.string() + " belongs to another user";
  if ((st.st_mode & S_IWOTH) != 0) return dir.string() + " can be written to by other users";
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid()) {
    return dir.string() + " can be written to by the members of another group";
  }
  return std::nullopt;
}

fs::path xdg_config_home() {
  if (const char* x = env("XDG_CONFIG_HOME")) return x;
  return home_dir() / ".config";
}

fs::path xdg_data_home() {
  if (const char* x = env("XDG_DATA_HOME")) return x;
  return home_dir() / ".local" / "share";
}

// A folder comes from its own variable, else from PLCSUITE_ROOT/<leaf>,
// else from the default.
fs::path choose(const char* variable, const char* root_leaf, const fs::path& fallback) {
  if (const char* v = env(variable)) return v;
  if (const char* root = env("PLCSUITE_ROOT")) return fs::path(root) / root_leaf;
  return fallback;
}

}  // namespace

fs::path executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path module_path(const void* address) {
  Dl_info info{};
  link_map* module = nullptr;
  if (address == nullptr ||
      ::dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
      module == nullptr || module->l_name == nullptr) {
    return {};
  }
  // The program itself has no name in the loader's list.
  if (*module->l_name == '\0') return executable_path();
  std::error_code ec;
  fs::path file = fs::absolute(module->l_name, ec);
  return ec ? fs::path(module->l_name) : file.lexically_normal();
}

fs::path install_dir() {
  if (const char* v = env("PLCSUITE_INSTALL_DIR")) return v;
  // The suite's programs, libraries and data files lie in one folder: the
  // one this library was loaded from. A user's own program that links the
  // libraries from elsewhere still finds the suite there, not beside itself.
  const fs::path library = module_path(reinterpret_cast<const void*>(&install_dir));
  if (!library.empty()) return library.parent_path();
  return executable_path().parent_path();
}

fs::path config_dir() { return choose("PLCSUITE_CONFIG_DIR", "config", xdg_config_home() / "plcsuite"); }

fs::path windows_dir() {
  return choose("PLCSUITE_WINDOWS_DIR", "windows", xdg_config_home() / "plcsuite" / "windows");
}

fs::path common_appdata_dir() {
  return choose("PLCSUITE_APPDATA_DIR", "appdata", xdg_config_home() / "plcsuite" / "appdata");
}

fs::path user_appdata_dir() {
  return choose("PLCSUITE_USER_APPDATA_DIR", "userdata", xdg_data_home() / "plcsuite");
}

fs::path temp_dir() {
  if (const char* v = env("PLCSUITE_TEMP_DIR")) return v;
  if (const char* root = env("PLCSUITE_ROOT")) return fs::path(root) / "temp";
  if (const char* t = env("TMPDIR")) return t;
  return "/tmp";
}

Status ensure_dir(const fs::path& dir) {
  if (dir.empty()) return make_error("no folder given");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (dir.has_parent_path() && dir.parent_path() != dir) {
      if (auto parent = ensure_dir(dir.parent_path()); !parent) return parent;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return system_error("cannot create folder " + dir.string(), errno);
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return system_error("cannot inspect folder " + dir.string(), errno);
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a folder");
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return make_error("refusing folder " + dir.string() + ": it belongs to another user", EACCES);
  }
  return {};
}

Status ensure_config_dir(const fs::path& dir) {
  if (auto made = ensure_dir(dir); !made) return made;
  return check_config_dir(dir);
}

Status check_config_dir(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return system_error("cannot inspect folder " + dir.string(), errno);
  }
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a folder", ENOTDIR);
  if (auto why = untrusted(dir, st)) return make_error("refusing settings folder: " + *why, EACCES);
  return {};
}

Status create_private_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return system_error("cannot create " + file.string(), errno);
  ::close(fd);
  return {};
}

std::optional<fs::path> find_file_ci(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  const fs::path exact = dir / fs::path(std::string(name));
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (iequals(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

fs::path resolve_file_ci(const fs::path& dir, std::string_view name) {
  if (auto found = find_file_ci(dir, name)) return *found;
  return dir / fs::path(std::string(name));
}

bool dir_writable(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
