// The Save-As box of the CSV export answered by a test: every export
// writes to the one path given, and the export's messages are kept.
// (For tests that link csvexport.)
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csvexport/save_as_ui.h"

namespace editorshared_test {

class AnsweringSaveAs final : public csvexport::SaveAsUi {
 public:
  explicit AnsweringSaveAs(std::filesystem::path answer) : answer_(std::move(answer)) {
    csvexport::set_save_as_ui(this);
  }
  ~AnsweringSaveAs() override { csvexport::set_save_as_ui(nullptr); }
  AnsweringSaveAs(const AnsweringSaveAs&) = delete;
  AnsweringSaveAs& operator=(const AnsweringSaveAs&) = delete;

  std::optional<std::filesystem::path> choose_file(std::uint32_t,
                                                   const csvexport::SaveAsRequest&) override {
    ++asked;
    return answer_;
  }
  void show_message(std::uint32_t, std::string_view text) override { messages.emplace_back(text); }

  int asked = 0;
  std::vector<std::string> messages;

 private:
  std::filesystem::path answer_;
};

}  // namespace editorshared_test
