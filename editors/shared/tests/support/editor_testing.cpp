/*
 * Implements the scripted prompts and the fake neighbours of the editor tests, and helpers that
 * build a program folder, the location INI and settings-file bytes. RecordingPrompts records every
 * box and file choice, answering from its queues first and from defaults after. FakeNeighbours
 * keeps each CSV export as raw bytes sized by record_size and general_size, which a test sets
 * before exporting. make_program_folder sets PLCSUITE_INSTALL_DIR, so it must run before code that
 * reads it.
 */
#include "editor_testing.h"

#include <cstdlib>
#include <system_error>

#include "platform/folders.h"
#include "testsupport/environment.h"

namespace editorshared_test {

using editorshared::Answer;
using editorshared::Buttons;

Answer RecordingPrompts::ask(const editorshared::Prompt& prompt) {
  asked.push_back(prompt);
  // The hook runs before the answer is taken, so it sees the box while it is up.
  if (while_asked) while_asked(prompt);
  if (!answers.empty()) {
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Without a queued answer: OK for an OK box, No for Yes/No, Cancel for Yes/No/Cancel.
  switch (prompt.buttons) {
    case Buttons::ok:
      return Answer::ok;
    case Buttons::yes_no:
      return Answer::no;
    case Buttons::yes_no_cancel:
      return Answer::cancel;
  }
  return Answer::cancel;
}

std::optional<std::string> RecordingPrompts::choose_file(const editorshared::FileChoice& choice) {
  choices.push_back(choice);
  if (files.empty()) return std::nullopt;
  std::optional<std::string> file = files.front();
  files.pop_front();
  return file;
}

platform::Result<int> FakeNeighbours::csv_file_out(std::uint32_t, short kind, short count,
                                                   void* records) {
  // Copies count * record_size bytes; with record_size left at 0 the records string is empty.
  exports.push_back(
      {kind, count, std::string(static_cast<const char*>(records), count * record_size), {}});
  return 0;
}

platform::Result<int> FakeNeighbours::csv_file_out_with_general(std::uint32_t, short kind,
                                                                short count, void* general,
                                                                void* records) {
  exports.push_back({kind, count,
                     std::string(static_cast<const char*>(records), count * record_size),
                     std::string(static_cast<const char*>(general), general_size)});
  return 0;
}

platform::Result<int> FakeNeighbours::station_picker(short, short, const std::string&) {
  // Leaving `picked` empty makes the picker fail with ENOENT.
  if (!picked) return platform::make_error("cannot find libnetsetup.so", ENOENT);
  return *picked;
}

platform::Result<int> FakeNeighbours::network_type() {
  // A set type_error takes precedence over `type`.
  if (type_error) return *type_error;
  return type;
}

std::filesystem::path built_folder() {
  return platform::executable_path().parent_path();
}

std::filesystem::path make_program_folder(const std::vector<std::string>& built_files,
                                          bool picker_stand_in) {
  const std::filesystem::path folder = testsupport::make_temp_dir("program");
  // Symlinks keep the folder pointing at the current built files; a name listed twice makes
  // create_symlink throw.
  for (const std::string& name : built_files)
    std::filesystem::create_symlink(built_folder() / name, folder / name);
  if (picker_stand_in) {
    std::filesystem::create_symlink(
        std::filesystem::path(EDITORSHARED_STAND_INS) / "libnetsetup.so",
        folder / "libnetsetup.so");
  }
  // Overwrites any earlier value, so the last folder made wins.
  setenv("PLCSUITE_INSTALL_DIR", folder.c_str(), 1);
  return folder;
}

void write_location_ini(const std::filesystem::path& program, const std::filesystem::path& work) {
  std::string text = "[TAVRO English]\r\n";
  // An empty path leaves its key out entirely.
  if (!program.empty()) text += "EXESTART=" + program.string() + "\r\n";
  if (!work.empty()) text += "WORKFILE=" + work.string() + "\r\n";
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI", text);
}

std::string settings_bytes(const std::string& head, std::size_t count, const std::string& record,
                           const std::string& tail) {
  std::string bytes = head;
  // The head is cut or NUL-padded to exactly 10 bytes: "AB" becomes AB followed by 8 NULs, and
  // then come the records.
  bytes.resize(10, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes += record;
  return bytes + tail;
}

}  // namespace editorshared_test
