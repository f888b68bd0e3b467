#include "plclink_seam.h"

namespace plcresources {

// PENDING(plclink2): QorGetMgrLangFolder(&record, out) with a record holding
// the language and tool code and a 260-byte out; 1 gives the folder. Until
// the settings family lands no resource folder is known, so the search
// takes the bare file names from the program's folder.
std::optional<std::filesystem::path> installed_language_folder(int /*language*/,
                                                               int /*tool_code*/) {
  return std::nullopt;
}

}  // namespace plcresources
