/*
 * Builds, once, the plugin entry that pairs the editor's identity with open_formulas and
 * make_formula_window.
 */
#include "formulas/formula_plugin.h"

#include "formulas/formula_editor.h"
#include "qt/formula_window.h"

namespace formulaop {

const editorkit::EditorPlugin& plugin() {
  // It is static because every FormulaEditor keeps a reference to it in names_.
  static const formula::CommonlibDeviceNames names;
  static const editorkit::EditorPlugin formulas{
      identity(),
      [](const editorkit::OpeningRequest& request) { return open_formulas(request, names); },
      make_formula_window};
  return formulas;
}

}  // namespace formulaop
