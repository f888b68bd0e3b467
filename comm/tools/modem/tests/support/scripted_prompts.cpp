/*
 * ask records every prompt, runs the test's hook while the prompt is open, and then answers with
 * the next queued answer in order, or with the prompt's default once the queue is empty. The texts
 * are given back in UTF-8, converted from the Japanese code page.
 */
#include "scripted_prompts.h"

#include "platform/text.h"

namespace modem_test {

modem::Answer ScriptedPrompts::ask(const modem::Prompt& prompt) {
  seen_.push_back(prompt);
  if (hook_) hook_(prompt);
  // An empty queue gives the default, so a prompt the test did not script never stalls it.
  if (answers_.empty()) return prompt.default_answer;
  const modem::Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> ScriptedPrompts::texts() const {
  std::vector<std::string> texts;
  for (const modem::Prompt& p : seen_) texts.push_back(utf8(p.text));
  return texts;
}

std::string ScriptedPrompts::last_text() const {
  return seen_.empty() ? std::string() : utf8(seen_.back().text);
}

// Both conversions are lossy.
std::string utf8(const std::string& cp932_text) { return platform::cp932_to_utf8_lossy(cp932_text); }
std::string cp932(const std::string& utf8_text) { return platform::utf8_to_cp932_lossy(utf8_text); }

}  // namespace modem_test
