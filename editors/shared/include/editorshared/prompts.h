// The boxes and the file chooser of an editor. The windowed program shows
// them; tests answer them. Texts are in the code page (CP932).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace editorshared {

enum class Icon { none, critical, exclamation, question, information };
enum class Buttons { ok, yes_no, yes_no_cancel };
enum class Answer { ok, cancel, yes, no };

struct Prompt {
  std::string text;
  std::string caption;
  Icon icon = Icon::none;
  Buttons buttons = Buttons::ok;
};

// What the file chooser offers: a start path (folder and file of the
// current choice, may be empty or name nothing), a file pattern ("*.wav"),
// its caption and the captions of its buttons (empty: the toolkit's own).
struct FileChoice {
  std::string start_path;
  std::string pattern;
  std::string caption;
  std::string ok_caption;
  std::string cancel_caption;
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual Answer ask(const Prompt& prompt) = 0;
  // The chosen file's path; nullopt for Cancel or an OK without a file.
  virtual std::optional<std::string> choose_file(const FileChoice& choice) = 0;

  void show(std::string text, std::string caption, Icon icon) {
    ask(Prompt{std::move(text), std::move(caption), icon, Buttons::ok});
  }
};

}  // namespace editorshared
