// The editors' boxes as Qt message boxes over the active window, their
// buttons named in the build's language, the file chooser "System" as
// Qt's own (not the desktop's) file dialog, and the wait for a settings
// file's lock that another program holds: while the prompts live, such a
// wait of their thread runs off it, the windows keep painting and a small
// window in the build's language offers Cancel.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "editorshared/identity.h"
#include "editorshared/prompts.h"

namespace plcresources {
class LockWaitWindows;
}

namespace editorshared {

class QtPrompts final : public Prompts {
 public:
  // `language` is the build's language word: a Japanese build's boxes
  // answer in Japanese, and the toolkit's choosers and print dialogs
  // speak it too.
  explicit QtPrompts(std::string_view language = kBuildLanguage);
  ~QtPrompts() override;
  QtPrompts(const QtPrompts&) = delete;
  QtPrompts& operator=(const QtPrompts&) = delete;

  Answer ask(const Prompt& prompt) override;
  std::optional<std::string> choose_file(const FileChoice& choice) override;

 private:
  std::string language_;
  std::unique_ptr<plcresources::LockWaitWindows> lock_waits_;
};

}  // namespace editorshared
