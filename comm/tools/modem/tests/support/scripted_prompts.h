// Message boxes answered by a test: each prompt is recorded (its text in
// UTF-8 for readable expectations) and answered with the next queued
// answer, or with its default.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/prompts.h"

namespace modem_test {

class ScriptedPrompts final : public modem::Prompts {
 public:
  modem::Answer ask(const modem::Prompt& prompt) override;

  void answer_next(modem::Answer answer) { answers_.push_back(answer); }
  // Runs while a prompt is open (for a test that acts before answering).
  void on_prompt(std::function<void(const modem::Prompt&)> hook) { hook_ = std::move(hook); }

  const std::vector<modem::Prompt>& seen() const { return seen_; }
  // The texts shown, in UTF-8.
  std::vector<std::string> texts() const;
  std::string last_text() const;
  void clear() { seen_.clear(); }

 private:
  std::deque<modem::Answer> answers_;
  std::vector<modem::Prompt> seen_;
  std::function<void(const modem::Prompt&)> hook_;
};

// UTF-8 of a text in the Japanese code page, and back.
std::string utf8(const std::string& cp932);
std::string cp932(const std::string& utf8_text);

}  // namespace modem_test
