// The main program's two tasks as prefedit reaches them: the records of
// the communication settings file through plclink, their dialog through
// commsetup (bound by name from the program folder on first use).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "plclink/records.h"

namespace prefedit {

inline constexpr const char* kNetworkTask = "TAVRO";
inline constexpr const char* kAlarmTask = "TAVROALM";

// What the parameter dialog is handed besides the record.
struct DialogArguments {
  std::string caption;  // code page
  std::string help_file;
  std::vector<std::int32_t> help_contexts;
  std::vector<std::int16_t> kinds;
};

class TaskLink {
 public:
  virtual ~TaskLink() = default;
  // Tool 1, the record of `key`, the language: QorFileOpen's result.
  virtual int open(plclink::OpenRecord& record, const char* key, int language) = 0;
  // QorParamSet with store and test flags 0: 1 accepted, 2 cancelled, 3 no
  // dialog, else a result code; an error when commsetup cannot be bound.
  virtual platform::Result<int> edit(plclink::OpenRecord& record, const char* key,
                                     const DialogArguments& arguments) = 0;
  // QorFileWrite's result.
  virtual int store(plclink::OpenRecord& record, const char* key) = 0;
  // QorGetErrMsg's text of a result code (code page).
  virtual std::string message(int code) = 0;
};

TaskLink& bound_task_link();

}  // namespace prefedit
