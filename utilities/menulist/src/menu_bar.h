// The menu bar launcher without its window: the menu read from the
// program folder, the always-on-top state of the work folder's TAVRO.INI,
// and what choosing an item does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menu_file.h"

namespace menulist {

inline constexpr const char* kMenuFile = "W_MENU.TXT";
inline constexpr const char* kInstanceClass = "W_ICMENU";
inline constexpr const char* kCaption = "TAVRO";
inline constexpr const char* kAlreadyOpen = "File is already open.";
inline constexpr const char* kAlreadyOpenCaption = "Repeated errors";

struct Places {
  std::filesystem::path program_folder;  // EXESTART: W_MENU.TXT and the programs
  std::filesystem::path comm_folder;     // the communication layer's programs
  std::filesystem::path work_ini;        // TAVRO.INI of the work folder
};

// Where the location INI and the communication layer put them.
Places configured_places();

// Starts a program (a full path) with its arguments; false when it could
// not be started. Nothing waits for it.
using Starter = std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)>;
Starter process_starter();

class MenuBar {
 public:
  MenuBar(Places places, Starter starter);

  const std::vector<MenuLine>& lines() const { return lines_; }
  const MenuNode& menu() const { return menu_; }

  // On top unless [ETC] WNDTOP is not 0.
  bool on_top() const { return on_top_state_ == 0; }
  // The line whose command switches it (its item carries the check mark).
  std::optional<std::int32_t> on_top_item() const;

  enum class Outcome { nothing, exit, on_top_changed, started, not_started };
  Outcome choose(std::int32_t id);

  // The program a command names: in the program folder, else in the
  // communication layer's folder; a name ending in ".exe" that is in
  // neither is looked for without it.
  std::optional<std::filesystem::path> find_program(const std::string& name) const;

 private:
  Places places_;
  Starter starter_;
  std::vector<MenuLine> lines_;
  MenuNode menu_;
  int on_top_state_ = 0;
};

}  // namespace menulist
