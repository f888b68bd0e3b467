#include "testsupport/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/names.h"
#include "platform/namespace_processes.h"

namespace testsupport {
namespace {

std::filesystem::path g_root;
bool g_owns_root = false;
std::string g_own_ns;  // the prefix this process chose, when it chose one

// How long programs left running get to close in order before they are killed.
constexpr std::uint32_t kLeftProgramsEndMs = 5000;

std::string random_tag() {
  std::random_device rd;
  std::ostringstream out;
  out << "t" << getpid() << "x" << std::hex << (rd() & 0xFFFFFF);
  return out.str();
}

// Whether the variable `name` places a world: its object namespace, its
// folders or its ports. Switches of the tests themselves (PLCSUITE_TEST_*,
// the pictures folder, golden updates, the sound device) are not.
bool places_a_world(std::string_view name) {
  static constexpr std::string_view kExact[] = {
      "PLCSUITE_NS",          "PLCSUITE_ROOT",     "PLCSUITE_INSTALL_DIR", "PLCSUITE_WINDOWS_DIR",
      "PLCSUITE_APPDATA_DIR", "PLCSUITE_USER_APPDATA_DIR", "PLCSUITE_CONFIG_DIR", "PLCSUITE_TEMP_DIR",
      "PLCSUITE_RUNTIME_DIR", "PLCSUITE_USB"};
  for (std::string_view exact : kExact) {
    if (name == exact) return true;
  }
  if (name.starts_with("PLCSUITE_BOARD_")) return true;
  constexpr std::string_view kCom = "PLCSUITE_COM";
  if (!name.starts_with(kCom) || name.size() == kCom.size()) return false;
  for (char c : name.substr(kCom.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void set_up_test_environment() {
  // Every test process makes its own world, whatever the shell exported
  // (a trial run exports PLCSUITE_ROOT and PLCSUITE_COM1): processes that
  // run in parallel must never meet in one root, namespace or port. Child
  // processes inherit the world made here.
  std::vector<std::string> inherited;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (places_a_world(name)) inherited.emplace_back(name);
  }
  for (const std::string& name : inherited) unsetenv(name.c_str());
  g_own_ns = random_tag();
  setenv("PLCSUITE_NS", g_own_ns.c_str(), 1);
  std::string templ = (std::filesystem::temp_directory_path() / "plcsuite-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  g_root = templ;
  g_owns_root = true;
  setenv("PLCSUITE_ROOT", templ.c_str(), 1);
  // The toolkit keeps what its dialogs last showed (folders, column widths)
  // in the user's configuration: a test keeps that in its own tree, so that
  // no test run changes what another one sees, nor the user's settings.
  setenv("XDG_CONFIG_HOME", (g_root / "xdg-config").c_str(), 1);
}

void tear_down_test_environment() {
  // What the test started and left running (a manager its task started, a
  // program a failed assertion left behind) ends with it.
  if (!g_own_ns.empty()) platform::end_namespace_processes(g_own_ns, kLeftProgramsEndMs);
  // Objects whose last holder was killed leave their files behind; sweep
  // what this test run made so the namespace folder does not fill up.
  if (!g_own_ns.empty()) {
    if (auto dir = platform::namespace_dir()) {
      const std::string marker = "." + g_own_ns + ".";
      std::error_code ec;
      for (std::filesystem::directory_iterator it(*dir, ec), end; !ec && it != end;
           it.increment(ec)) {
        if (it->path().filename().string().find(marker) != std::string::npos) {
          std::filesystem::remove(it->path(), ec);
        }
      }
    }
  }
  if (g_owns_root && !g_root.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  }
}

std::filesystem::path test_root() { return g_root; }

std::filesystem::path make_temp_dir(const std::string& prefix) {
  static int counter = 0;
  auto dir = g_root / "tmp" / (prefix + std::to_string(getpid()) + "_" + std::to_string(++counter));
  std::filesystem::create_directories(dir);
  return dir;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
