// Where an editor works (subGetEnviron): the location INI prepared by
// commonlib, the work folder it names, and the network type of the main
// program's connection.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "editorshared/neighbours.h"
#include "editorshared/ui_texts.h"

namespace editorshared {

inline constexpr int kVolkaNetworkType = 4;

struct EditorEnvironment {
  // Empty when the location INI names none: the editor then has no place
  // for its file and refuses to save.
  std::filesystem::path work_folder;
  int network_type = 0;
  // The red texts of what failed, in order (the last one stays shown).
  std::vector<std::string> warnings;
};

// commonlib_T_Initialize, WORKFILE of the location INI ("TAVRO English"),
// the network type. A missing work folder adds the Exclamation entry
// `no_environment` (entry 1 in every editor); a failed network-type call
// adds LastErrorText and leaves the type 0.
EditorEnvironment read_environment(Neighbours& neighbours, EditorMessages& messages,
                                   std::size_t no_environment = 1);

}  // namespace editorshared
