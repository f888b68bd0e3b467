/*
 * Gives the layer's install folder, or an empty path when none is known.
 */
#include "install_paths.h"

#include "settings_folders.h"

namespace plclink {

std::filesystem::path install_folder() {
  return layer_install_folder().value_or(std::filesystem::path());
}

}  // namespace plclink
