// A shared library that takes its texts through plcresources, as the
// command library and the modem settings library do. Built twice (two
// names), so that a test can load both into one process.
#include <cstring>
#include <string>

#include "plcresources/res_dll.h"
#include "plcresources/resource_module.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))
#define NAMED(name) RESOURCE_USER_CAT(RESOURCE_USER, name)
#define RESOURCE_USER_CAT(a, b) RESOURCE_USER_CAT2(a, b)
#define RESOURCE_USER_CAT2(a, b) a##_##b

namespace {

std::string g_text;

}  // namespace

// Loads "<folder>/<base><language suffix>.res" as this library's resources.
EXPORTED bool NAMED(load)(const char* folder, const char* base, int language) {
  plcresources::ResourceSearch search;
  const std::string dir = folder;
  search.language_folder = [dir](int, int) -> std::optional<std::filesystem::path> { return dir; };
  search.system_language = [] { return 1; };
  plcresources::CResDll loader(search);
  return loader.LoadFor(-1, language, base);
}

// String `id` of this library's current resources.
EXPORTED const char* NAMED(text)(int id) {
  g_text = plcresources::load_string(id, "none");
  return g_text.c_str();
}
