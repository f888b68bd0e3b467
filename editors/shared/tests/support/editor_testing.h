// What the tests of the settings editors share: boxes answered by a
// script, a program folder of the test's own with the libraries bound by
// name, and the location INI.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"

namespace editorshared_test {

// Answers boxes from `answers` (then OK, or Cancel / No where OK is not
// offered) and the file chooser from `files` (then Cancel); records both.
class RecordingPrompts : public editorshared::Prompts {
 public:
  editorshared::Answer ask(const editorshared::Prompt& prompt) override;
  std::optional<std::string> choose_file(const editorshared::FileChoice& choice) override;

  std::vector<editorshared::Prompt> asked;
  std::vector<editorshared::FileChoice> choices;
  std::deque<editorshared::Answer> answers;
  std::deque<std::optional<std::string>> files;
  // Runs while a box is up, before it is answered.
  std::function<void(const editorshared::Prompt&)> while_asked;
};

// Neighbours of the test's own: a network type, recorded exports and
// picks, a help context.
class FakeNeighbours : public editorshared::Neighbours {
 public:
  platform::Result<int> csv_file_out(std::uint32_t owner, short kind, short count,
                                     void* records) override;
  platform::Result<int> csv_file_out_with_general(std::uint32_t owner, short kind, short count,
                                                  void* general, void* records) override;
  platform::Result<int> station_picker(short station, short mode,
                                       const std::string& caption) override;
  platform::Result<int> network_type() override;
  void help(int context) override { helped.push_back(context); }

  int type = 2;
  std::optional<platform::Error> type_error;
  std::optional<int> picked;  // nullopt: the picker is missing
  struct Export {
    short kind;
    short count;
    std::string records;
    std::string general;
  };
  std::size_t record_size = 0;
  std::size_t general_size = 0;
  std::vector<Export> exports;
  std::vector<int> helped;
};

// The folder of the built programs and libraries (beside the test).
std::filesystem::path built_folder();

// A program folder of the test's own, named by PLCSUITE_INSTALL_DIR: the
// built files it lists linked into it, and the station picker's stand-in
// when asked.
std::filesystem::path make_program_folder(const std::vector<std::string>& built_files,
                                          bool picker_stand_in = false);

// W_TAVRO.INI naming the program folder and the work folder (either may
// be empty: the key is left out).
void write_location_ini(const std::filesystem::path& program, const std::filesystem::path& work);

// The bytes of a settings file: the head text (padded with NUL to 10
// bytes), `count` records of `record` and `tail`.
std::string settings_bytes(const std::string& head, std::size_t count, const std::string& record,
                           const std::string& tail = {});

}  // namespace editorshared_test
