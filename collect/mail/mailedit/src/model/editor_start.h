// What the editor needs before its window opens: the work folder and the
// definitions of W_MAILDATA.PLC.
#pragma once

#include <optional>
#include <string>

#include "model/definition_list.h"

namespace mailedit {

struct EditorStart {
  int message = 0;     // the message that ends the start; 0: go on
  std::string folder;  // the work folder, with a trailing separator
  std::optional<DefinitionList> list;
};

// A missing W_MAILDATA.PLC gives 100 default definitions; one that exists
// but cannot be read ends the start (and is never replaced unasked).
EditorStart start_editor();
EditorStart start_editor(const std::string& work_folder);

}  // namespace mailedit
