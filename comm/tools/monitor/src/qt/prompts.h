// The monitor's message boxes and file and folder choosers, behind one
// small interface so that tests answer them: the default shows the Qt
// dialogs.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

class QWidget;

namespace commmonitor {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A box with an OK button.
  virtual void show_message(QWidget* parent, std::string_view text) = 0;
  // Save As: the file name, or nullopt when the user cancels.
  virtual std::optional<std::filesystem::path> save_file_name(QWidget* parent) = 0;
  // Browse: a folder, or nullopt when the user cancels.
  virtual std::optional<std::filesystem::path> choose_folder(
      QWidget* parent, const std::filesystem::path& initial) = 0;
};

Prompts& prompts();
// Puts `prompts` in place (not owned); nullptr brings back the Qt dialogs.
void set_prompts(Prompts* prompts);

}  // namespace commmonitor
