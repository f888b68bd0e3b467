// The editors' boxes as Qt message boxes over the active window, their
// buttons named in the build's language, and the file chooser "System" as
// Qt's own (not the desktop's) file dialog.
#pragma once

#include <string>
#include <string_view>

#include "editorshared/identity.h"
#include "editorshared/prompts.h"

namespace editorshared {

class QtPrompts final : public Prompts {
 public:
  // `language` is the build's language word: a Japanese build's boxes
  // answer in Japanese, and the toolkit's choosers and print dialogs
  // speak it too.
  explicit QtPrompts(std::string_view language = kBuildLanguage);

  Answer ask(const Prompt& prompt) override;
  std::optional<std::string> choose_file(const FileChoice& choice) override;

 private:
  std::string language_;
};

}  // namespace editorshared
