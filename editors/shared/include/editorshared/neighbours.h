// The libraries an editor binds by name on first use, as the installed
// suite lays them out: lib<name>.so in the program folder, opened with
// dlopen and the function found with dlsym. A library or function that is
// missing is an error of the call that needed it (the program runs on);
// tests put stand-ins into a program folder of their own.
//
//   CSV_FileOut, CSV_FileOutError  libcsvexport.so   the CSV export and why it failed
//   netsetup_W_ssRegist            libnetsetup.so    the station picker
//   sheetlink_W_sNetworkTypeModem  libsheetlink.so   the network type
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace editorshared {

// Opens lib<library>.so of the program folder and finds `function`; the
// library stays loaded for the rest of the run. An error names the file
// and what the loader said.
platform::Result<void*> bind_function(std::string_view library, std::string_view function);

// The calls an editor makes to its neighbours. Editors use bound_neighbours();
// a test may put another in place.
class Neighbours {
 public:
  virtual ~Neighbours() = default;
  // CSV_FileOut(owner, kind, count, records, 0): its result; a failure
  // the export has not shown itself is an error with its reason
  // (CSV_FileOutError) and the result as its code.
  virtual platform::Result<int> csv_file_out(std::uint32_t owner, short kind, short count,
                                             void* records) = 0;
  // CSV_FileOut(owner, kind, count, general, records), for the files with
  // a general record: as csv_file_out.
  virtual platform::Result<int> csv_file_out_with_general(std::uint32_t owner, short kind,
                                                          short count, void* general,
                                                          void* records) = 0;
  // netsetup_W_ssRegist(station, mode, caption): the entry chosen, 1 to 64,
  // or the picker's refusal (-8: its window is open already).
  virtual platform::Result<int> station_picker(short station, short mode,
                                               const std::string& caption) = 0;
  // sheetlink_W_sNetworkTypeModem(): 4 when stations are VOLKA numbers.
  virtual platform::Result<int> network_type() = 0;
  // commonlib_K_HelpDisp(context).
  virtual void help(int context) = 0;
};

Neighbours& bound_neighbours();

}  // namespace editorshared
