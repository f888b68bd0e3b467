/*
 * Exports the registration entry, handing its three arguments to editorkit's run_registration
 * together with this editor's plugin.
 */
#include "formulaop/formulaop.h"
#include "formulas/formula_plugin.h"

FORMULAOP_API short formulaop_W_ssRegist(short number, short mode, const char* owner_caption) {
  return editorkit::run_registration(formulaop::plugin(), number, mode, owner_caption);
}
