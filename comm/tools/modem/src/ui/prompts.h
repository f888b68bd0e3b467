// Message boxes of the modem programs' models. The windowed programs show
// them; tests answer them. Texts are in the Japanese code page.
#pragma once

#include <string>
#include <string_view>

namespace modem {

enum class Icon { none, stop, exclamation, question, information };
enum class Buttons { ok, ok_cancel, yes_no, yes_no_cancel };
enum class Answer { ok, cancel, yes, no };

struct Prompt {
  std::string text;
  std::string caption;
  Icon icon = Icon::none;
  Buttons buttons = Buttons::ok;
  Answer default_answer = Answer::ok;
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual Answer ask(const Prompt& prompt) = 0;

  void show(std::string text, std::string caption, Icon icon) {
    ask(Prompt{std::move(text), std::move(caption), icon, Buttons::ok, Answer::ok});
  }
};

}  // namespace modem
