// What the plug-in editors' tests share: prompts that answer from a script
// and remember what they showed, and a work folder named by the location
// INI.
#pragma once

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "editorkit/prompts.h"
#include "editorkit/qt/registration.h"
#include "platform/folders.h"
#include "testsupport/environment.h"

namespace editor_test {

namespace fs = std::filesystem;
using editorkit::Answer;
using editorkit::Box;

class ScriptedPrompts final : public editorkit::Prompts {
 public:
  ScriptedPrompts() { editorkit::set_prompts(this); }
  ~ScriptedPrompts() override { editorkit::set_prompts(nullptr); }

  // The answers to the next questions, in order; a box with OK alone takes
  // none, a question without one gets No or Cancel (whatever declines).
  void answer(std::initializer_list<Answer> next) { answers_.insert(answers_.end(), next); }

  Answer show(const Box& box) override {
    shown.push_back(box);
    if (box.buttons != editorkit::Buttons::ok && !answers_.empty()) {
      const Answer a = answers_.front();
      answers_.pop_front();
      return a;
    }
    switch (box.buttons) {
      case editorkit::Buttons::ok:
        return Answer::ok;
      case editorkit::Buttons::yes_no:
        return Answer::no;
      case editorkit::Buttons::yes_no_cancel:
        return Answer::cancel;
    }
    return Answer::cancel;
  }

  void busy(std::string_view, std::string_view text, const std::function<void()>& work) override {
    busy_texts.emplace_back(text);
    work();
  }

  // The names of the boxes shown, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Box& box : shown) out.push_back(box.name);
    return out;
  }
  bool showed(std::string_view name) const {
    for (const Box& box : shown) {
      if (box.name == name) return true;
    }
    return false;
  }

  std::vector<Box> shown;
  std::vector<std::string> busy_texts;

 private:
  std::deque<Answer> answers_;
};

// W_TAVRO.INI naming `work` as the work folder (and `program` as the
// install folder, when given); an empty `work` leaves WORKFILE out.
inline void write_location_ini(const fs::path& work, const fs::path& program = {}) {
  fs::create_directories(platform::common_appdata_dir());
  std::string ini = "[TAVRO English]\r\n";
  if (!program.empty()) ini += "EXESTART=" + program.string() + "\r\n";
  if (!work.empty()) ini += "WORKFILE=" + work.string() + "\r\n";
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI", ini);
}

inline std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
T record_at(const std::string& bytes, std::size_t at) {
  T record{};
  std::memcpy(&record, bytes.data() + at, sizeof record);
  return record;
}

// The opened session of an editor's opening, or nullptr (the test then
// fails on it) with the failure's code in `code`.
template <typename Editor>
std::unique_ptr<Editor> opened_as(editorkit::Opened opened, std::int16_t* code = nullptr) {
  if (auto* failure = std::get_if<editorkit::OpeningFailure>(&opened)) {
    if (code != nullptr) *code = failure->code;
    return nullptr;
  }
  auto& session = std::get<std::unique_ptr<editorkit::EditorSession>>(opened);
  return std::unique_ptr<Editor>(static_cast<Editor*>(session.release()));
}

}  // namespace editor_test
