/*
 * Gathers an editor's work folder and network type. A value that cannot be had adds a warning and
 * leaves its field as EditorEnvironment holds it by default, so the caller always gets an
 * environment back.
 */
#include "editorshared/environment.h"

#include "commonlib/library.h"
#include "commonlib/location_ini.h"

namespace editorshared {

EditorEnvironment read_environment(Neighbours& neighbours, EditorMessages& messages,
                                   std::size_t no_environment) {
  EditorEnvironment environment;
  commonlib_T_Initialize();  // the location INI where commonlib reads it; its result tells nothing
                             // more
  const std::string work = commonlib::work_folder_setting();
  // An empty setting warns with the exclamation entry at `no_environment`; an index the table
  // lacks gives an empty text.
  if (work.empty()) {
    environment.warnings.push_back(messages.text(Table::exclamation, no_environment));
  } else {
    environment.work_folder = work;
  }
  platform::Result<int> type = neighbours.network_type();
  if (type) {
    environment.network_type = *type;
  } else {
    // compose_error also sets LastErrorText; the warning keeps a copy of that composed text.
    environment.warnings.push_back(messages.compose_error("subGetEnviron", type.error()));
  }
  return environment;
}

}  // namespace editorshared
