// The questions and notices of the mail settings programs. Models ask
// through this interface; the programs answer with message boxes, the
// tests with a script. Every text is in the Japanese code page, as the
// files and resource texts hold it; the boxes convert it for display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mailui {

enum class Answer { yes, no, cancel };

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A box with an OK button (`stop`: the error icon).
  virtual void notice(std::string_view text, bool stop = false) = 0;
  // Yes and No; Cancel when `with_cancel`.
  virtual Answer ask(std::string_view text, bool with_cancel = false) = 0;
  // OK and Cancel, Cancel the default: true for OK.
  virtual bool confirm(std::string_view text) = 0;
  // A folder chosen under `title`, starting in `start`; nullopt when
  // cancelled.
  virtual std::optional<std::string> choose_folder(std::string_view title, std::string_view start) = 0;
  // Existing files chosen under `title`; empty when cancelled.
  virtual std::vector<std::string> choose_files(std::string_view title) = 0;
};

// A scripted answerer: every text it was shown, in order, and the answers
// it gives from the front of its queues (no, false and nothing when a
// queue is empty). For tests.
class ScriptedPrompts final : public Prompts {
 public:
  std::vector<std::string> shown;
  std::vector<Answer> answers;
  std::vector<bool> confirmations;
  std::vector<std::optional<std::string>> folders;
  std::vector<std::vector<std::string>> files;

  void notice(std::string_view text, bool) override { shown.emplace_back(text); }
  Answer ask(std::string_view text, bool) override {
    shown.emplace_back(text);
    return take(answers, Answer::no);
  }
  bool confirm(std::string_view text) override {
    shown.emplace_back(text);
    return take(confirmations, false);
  }
  std::optional<std::string> choose_folder(std::string_view, std::string_view) override {
    return take(folders, std::optional<std::string>());
  }
  std::vector<std::string> choose_files(std::string_view) override {
    return take(files, std::vector<std::string>());
  }

 private:
  template <typename T>
  static T take(std::vector<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T front = std::move(queue.front());
    queue.erase(queue.begin());
    return front;
  }
};

}  // namespace mailui
