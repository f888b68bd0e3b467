// The lines of the manager program, by port kind. Port kind 4 needs none
// (nothing is ever sent on it); every other kind comes with its line.
#include "line.h"

namespace commmanager {

LineCatalog built_lines() {
  LineCatalog catalog;
  // Each line kind adds itself here, e.g.
  //   catalog.add(plclink::kPortSerial, [] { return std::make_unique<SerialLine>(); });
  return catalog;
}

}  // namespace commmanager
