// The editors' boxes as Qt message boxes over the active window, and the
// file chooser "System" as Qt's own (not the desktop's) file dialog.
#pragma once

#include "editorshared/prompts.h"

namespace editorshared {

class QtPrompts final : public Prompts {
 public:
  Answer ask(const Prompt& prompt) override;
  std::optional<std::string> choose_file(const FileChoice& choice) override;
};

}  // namespace editorshared
