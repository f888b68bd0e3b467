/*
 * Gathers the launcher's settings and runs its menu without any window. configured_places collects
 * the program folder, the communication folder and the work folder's TAVRO.INI. The MenuBar
 * constructor reads the menu file from the program folder into lines and a tree, and loads the
 * on-top state. choose looks a line up by id and parses its command. It then reports exit, flips
 * and stores the on-top state, or finds a program with find_program and hands it to the Starter;
 * process_starter makes that Starter start detached processes.
 */
#include "menu_bar.h"

#include <algorithm>
#include <array>

#include "commonlib/location_ini.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "plclink/settings.h"

namespace menulist {
namespace fs = std::filesystem;

namespace {
constexpr const char* kSection = "ETC";
constexpr const char* kOnTopKey = "WNDTOP";

bool ends_with_exe(const std::string& name) {
  // Names shorter than four bytes cannot end in ".exe". The tail is compared case-insensitively,
  // so "A.EXE" also counts.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".exe";
}

// A plain file name only: a command never reaches outside the two folders.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}
}  // namespace

Places configured_places() {
  Places places;
  const std::string program = commonlib::program_folder_setting(commonlib::kLongFolderChars);
  places.program_folder = program;
  const std::string work = commonlib::work_folder_setting();
  // work_ini stays empty when no work folder is set; the constructor and choose then neither read
  // nor write the on-top key.
  if (!work.empty()) places.work_ini = platform::resolve_file_ci(work, "TAVRO.INI");
  std::array<char, 512> comm{};
  if (QorGetQORNETFolder(comm.data()) == 0) places.comm_folder = comm.data();
  return places;
}

Starter process_starter() {
  return [](const fs::path& program, const std::vector<std::string>& args) {
    platform::StartOptions options;
    options.detached = true;
    return static_cast<bool>(platform::Process::start(program, args, options));
  };
}

MenuBar::MenuBar(Places places, Starter starter) : places_(std::move(places)), starter_(std::move(starter)) {
  if (!places_.program_folder.empty()) {
    if (const auto file = platform::find_file_ci(places_.program_folder, kMenuFile)) {
      // Only a read that succeeded and found content is parsed. Otherwise lines_ stays empty, and
      // build_menu still gives a bar with one item without caption.
      if (auto text = platform::atomic_file::read(*file); text && text->has_value()) {
        lines_ = parse_menu_file(**text);
      }
    }
  }
  menu_ = build_menu(lines_);
  // Without an INI or without the key, the state is 0, which on_top() reads as on top.
  if (!places_.work_ini.empty()) on_top_state_ = platform::profile::get_int(places_.work_ini, kSection, kOnTopKey, 0);
}

std::optional<std::int32_t> MenuBar::on_top_item() const {
  for (const MenuLine& line : lines_) {
    if (line.has_command && parse_command(line.command).kind == Command::Kind::switch_on_top) return line.id;
  }
  return std::nullopt;
}

std::optional<fs::path> MenuBar::find_program(const std::string& name) const {
  if (!is_plain_name(name)) return std::nullopt;
  std::vector<std::string> names{name};
  // Example: "prefedit.exe" is looked for as itself in both folders first, then as "prefedit" in
  // both.
  if (ends_with_exe(name)) names.push_back(name.substr(0, name.size() - 4));
  for (const std::string& candidate : names) {
    for (const fs::path& folder : {places_.program_folder, places_.comm_folder}) {
      if (folder.empty()) continue;
      std::error_code ec;
      const fs::path path = folder / candidate;
      if (fs::is_regular_file(path, ec)) return path;
    }
  }
  return std::nullopt;
}

MenuBar::Outcome MenuBar::choose(std::int32_t id) {
  const auto line = std::find_if(lines_.begin(), lines_.end(), [id](const MenuLine& l) { return l.id == id; });
  if (line == lines_.end() || !line->has_command) return Outcome::nothing;
  const Command command = parse_command(line->command);
  switch (command.kind) {
    case Command::Kind::none:
      return Outcome::nothing;
    case Command::Kind::exit:
      return Outcome::exit;
    case Command::Kind::switch_on_top:
      // 1 switches to 0 and every other value to 1. The write's result is not checked, so the
      // state changes even when the INI cannot be written.
      on_top_state_ = on_top_state_ == 1 ? 0 : 1;
      if (!places_.work_ini.empty()) {
        (void)platform::profile::write_int(places_.work_ini, kSection, kOnTopKey, on_top_state_);
      }
      return Outcome::on_top_changed;
    case Command::Kind::start: {
      const auto program = find_program(command.program);
      if (!program) return Outcome::not_started;
      return starter_(*program, platform::split_command_line(command.arguments)) ? Outcome::started
                                                                                  : Outcome::not_started;
    }
  }
  return Outcome::nothing;
}

}  // namespace menulist
