/*
 * Binds functions of the suite's shared libraries at run time and offers them as the Neighbours
 * interface. bind_function loads lib<name>.so from the install folder once, keeps the handle for
 * the rest of the run and looks up the function on every call. Each BoundNeighbours method binds
 * its function afresh and returns the binding error when that fails. An export result equal to
 * kCsvFileOutFailed becomes an error carrying the export's reason.
 */
#include "editorshared/neighbours.h"

#include <dlfcn.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include "commonlib/ui_helpers.h"
#include "csvexport/csv_file_out.h"
#include "platform/folders.h"

namespace editorshared {
namespace {

using CsvFileOut = int (*)(std::uint32_t, short, short, void*, void*);
using CsvFileOutError = int (*)(char*, int);
using StationPicker = short (*)(short, short, const char*);
using NetworkType = std::int16_t (*)();

// Held by bind_function across the load and the lookup, so two threads never load one library
// twice.
std::mutex g_mutex;
// Libraries stay loaded for the rest of the run, keyed by their file.
std::map<std::filesystem::path, void*> g_libraries;

// A failed export as an error with the export's reason, so that the
// editor shows it; one the export has shown itself stays a plain result.
platform::Result<int> export_result(int result) {
  if (result != kCsvFileOutFailed) return result;
  auto error = bind_function("csvexport", "CSV_FileOutError");
  const std::string reason =
      csvexport::csv_file_out_reason(error ? reinterpret_cast<CsvFileOutError>(*error) : nullptr);
  // A bound error function with no reason means the export showed the failure itself, so the plain
  // result goes back; without that function, a fixed text stands in for the reason.
  if (error && reason.empty()) return result;
  return platform::make_error(reason.empty() ? std::string("the CSV export failed") : reason, result);
}

class BoundNeighbours final : public Neighbours {
 public:
  platform::Result<int> csv_file_out(std::uint32_t owner, short kind, short count,
                                     void* records) override {
    auto function = bind_function("csvexport", "CSV_FileOut");
    if (!function) return function.error();
    return export_result(reinterpret_cast<CsvFileOut>(*function)(owner, kind, count, records, nullptr));
  }
  platform::Result<int> csv_file_out_with_general(std::uint32_t owner, short kind, short count,
                                                  void* general, void* records) override {
    auto function = bind_function("csvexport", "CSV_FileOut");
    if (!function) return function.error();
    // Same export entry as csv_file_out; here the general record goes fourth and the records
    // fifth, where csv_file_out passes the records fourth and nullptr fifth.
    return export_result(reinterpret_cast<CsvFileOut>(*function)(owner, kind, count, general, records));
  }
  platform::Result<int> station_picker(short station, short mode,
                                       const std::string& caption) override {
    auto function = bind_function("netsetup", "netsetup_W_ssRegist");
    if (!function) return function.error();
    return reinterpret_cast<StationPicker>(*function)(station, mode, caption.c_str());
  }
  platform::Result<int> network_type() override {
    auto function = bind_function("sheetlink", "sheetlink_W_sNetworkTypeModem");
    if (!function) return function.error();
    return reinterpret_cast<NetworkType>(*function)();
  }
  void help(int context) override { commonlib_K_HelpDisp(context); }
};

}  // namespace

platform::Result<void*> bind_function(std::string_view library, std::string_view function) {
  const std::filesystem::path file =
      platform::install_dir() / ("lib" + std::string(library) + ".so");
  std::lock_guard lock(g_mutex);
  // operator[] inserts a null handle for a new file; both failure paths erase it again, so a later
  // call retries the load instead of finding a cached null.
  void*& handle = g_libraries[file];
  if (handle == nullptr) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      g_libraries.erase(file);
      return platform::make_error("cannot find " + file.string(), ENOENT);
    }
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here
    // rather than inside a later call.
    handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      g_libraries.erase(file);
      return platform::make_error(
          "cannot load " + file.string() + ": " + (why != nullptr ? why : "?"), ENOEXEC);
    }
  }
  ::dlerror();
  void* address = ::dlsym(handle, std::string(function).c_str());
  // A missing function keeps the library loaded; only the lookup fails.
  if (address == nullptr) {
    return platform::make_error(
        "cannot find the function " + std::string(function) + " in " + file.string(), ENOENT);
  }
  return address;
}

Neighbours& bound_neighbours() {
  // A function-local static: one instance for the whole run, built on the first call.
  static BoundNeighbours neighbours;
  return neighbours;
}

}  // namespace editorshared
