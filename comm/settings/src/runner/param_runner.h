// The parameter-dialog runner behind CreateQorParamSetDlg, QorParamSet and
// QorParamSet02: shows the dialog of the record's network kind, lets the
// user switch kinds until OK or Cancel, stores the record, makes the modem
// kind's trial connection, resets the station designation when the port
// changed and reports what changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/settings_ui.h"
#include "plclink/records.h"
#include "runner/network_kinds.h"

namespace commsetup {

struct RunArguments {
  plclink::OpenRecord* record = nullptr;  // the working record (never null here)
  WindowId parent = 0;
  const char* program_key = nullptr;      // may be null
  std::string caller_text;
  std::string help_file;
  std::array<int, kKindCount> help_contexts{};
  KindMask mask = 1;
  int kind_count = 0;
  std::int16_t* station = nullptr;        // may be null
  std::int16_t* status = nullptr;         // may be null
  char* route_text = nullptr;             // may be null
  std::uint32_t flags = 0;
  int trial_argument = 0;                 // handed to the modem dialog
  bool full_write = true;                 // QorFileWrite, else QorFileWrite02
};

// 1 OK, 2 Cancel, 3 busy or no dialog, 10 or 20 from the modem dialog, a
// negative code when a dialog failed or the store failed.
int run_param_dialogs(const RunArguments& arguments);

// The three exports' conversions of their arguments.
KindMask mask_from_kind_list(const std::int16_t* kinds, int count, bool without_ethernet);
std::array<int, kKindCount> contexts_from_one(int help_context);
std::array<int, kKindCount> contexts_from_list(const std::int32_t* contexts, int count);
std::uint32_t flags_from(int write, int trial, bool own_record);

// What the three exports do around the run: the record's dialog font and
// port kind, or a record read for the program key when none is given.
int run_param_export(plclink::OpenRecord* record, RunArguments arguments);

}  // namespace commsetup
