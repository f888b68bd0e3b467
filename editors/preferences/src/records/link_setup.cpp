/*
 * Builds and applies the boot-file lines for the ZIRADA-R and VIVEVU-V link boards.
 * `memory_window` looks up a board-address code in a range table and feeds `memory_manager_line`.
 * `autoexec_line` and `config_line` each pick a line plus the word that shows it is already
 * present. `update_boot_files` passes both through `edit_boot_file` in order, AUTOEXEC.BAT first
 * and CONFIG.SYS second. That helper skips a file already running the word, otherwise backs it up
 * as .qor and rewrites it with the marker and the line on top.
 */
#include "records/link_setup.h"

#include <array>
#include <cerrno>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace prefedit {

namespace {

// One row of the window table: codes `first` to `last`, both inclusive, and the window for each PC
// type and board; an empty column yields an empty result.
struct WindowRow {
  int first;
  int last;
  const char* pc98_zirada;
  const char* at_zirada;
  const char* pc98_vivevu;
};

// Rows are searched in order and the first whose range holds the code decides; codes outside every
// row (below 0 or above 42) match nothing.
constexpr std::array<WindowRow, 18> kWindows{{
    {0, 3, "C000-C3FF", "C000-C3FF", "C000-C3FF"},
    {4, 7, "C400-C7FF", "C400-C7FF", "C400-C7FF"},
    {8, 8, "E400-E7FF", "C800-CBFF", "E800-EBFF"},
    {9, 10, "E400-E7FF", "C800-CBFF", ""},
    {11, 11, "C800-CBFF", "C800-CBFF", ""},
    {12, 14, "C800-CBFF", "CC00-CFFF", ""},
    {15, 15, "CC00-CFFF", "CC00-CFFF", ""},
    {16, 18, "CC00-CFFF", "D000-D3FF", ""},
    {19, 19, "E800-EBFF", "D000-D3FF", ""},
    {20, 22, "E800-EBFF", "D400-D7FF", ""},
    {23, 23, "EC00-EFFF", "D400-D7FF", ""},
    {24, 26, "EC00-EFFF", "D800-DBFF", ""},
    {27, 27, "D000-D3FF", "D800-DBFF", ""},
    {28, 30, "D000-D3FF", "DC00-DFFF", ""},
    {31, 31, "D400-D7FF", "DC00-DFFF", ""},
    {32, 34, "D400-D7FF", "", ""},
    {35, 38, "D800-DBFF", "", ""},
    {39, 42, "DC00-DFFF", "", ""},
}};

std::string upper(std::string_view text) { return platform::to_upper_ascii(text); }

struct EditResult {
  bool changed = false;
};

// One boot file: the working copy, the backup and the replacement.
platform::Result<EditResult> edit_boot_file(const std::filesystem::path& root,
                                            const std::string& name, const std::string& stem,
                                            const BootLine& add) {
  // The file is looked up without regard to case, so an existing "AUTOEXEC.BAT" is the one edited
  // rather than a second file beside it.
  const std::filesystem::path file = platform::resolve_file_ci(root, name);
  platform::Result<std::optional<std::string>> read = platform::atomic_file::read(file);
  if (!read) return read.error();
  // A read that succeeds but finds no file is turned into an ENOENT error carrying the path, so
  // the caller can name the missing file.
  if (!*read) return platform::system_error(file.string(), ENOENT);
  const std::string& contents = **read;
  // An empty word comes from a `BootLine{}` (PC type 1 with VIVEVU-V), so such a file is left
  // alone and reported unchanged, as is one that already runs the program.
  if (add.word.empty() || boot_file_has(contents, add.word)) return EditResult{};
  // The new text is the marker, CR LF, the line, CR LF, then the whole old contents, so the added
  // line runs before anything already there.
  const std::string added = std::string(kBootMarker) + "\r\n" + add.line + "\r\n" + contents;
  std::error_code ec;
  // The backup is made before the replacement; if the copy fails the function returns before
  // `replace`, leaving the boot file as it was.
  std::filesystem::copy_file(file, platform::resolve_file_ci(root, stem + ".qor"),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return platform::system_error("cannot keep " + file.string(), ec.value());
  platform::Status written = platform::atomic_file::replace(file, added);
  if (!written) return written.error();
  return EditResult{true};
}

}  // namespace

// Example: code 9 with ZIRADA-R gives row {9, 10}, so PC type 0 yields "E400-E7FF" and PC type 1
// yields "C800-CBFF". The same code with VIVEVU-V on PC type 0 yields that row's third column,
// which is empty.
std::string memory_window(int pc_type, int network_type, int code) {
  for (const WindowRow& row : kWindows) {
    if (code < row.first || code > row.last) continue;
    if (network_type == kZiradaBoard) return pc_type == 0 ? row.pc98_zirada : row.at_zirada;
    // VIVEVU-V on PC type 1, and any other board, fall through to the empty result for a matching
    // row.
    if (network_type == kVivevuBoard && pc_type == 0) return row.pc98_vivevu;
    return {};
  }
  return {};
}

std::string memory_manager_line(const std::string& windows_folder, int pc_type, int network_type,
                                int code) {
  if (pc_type != 0 && network_type == kVivevuBoard) return {};
  // Example: folder "C:\WINDOWS", PC type 1, ZIRADA-R, code 0 gives "DEVICE=C:\WINDOWS\EMM386.EXE
  // /X=C000-C3FF".
  const char* options = pc_type == 0 ? "\\EMM386.EXE /UMB /P=64 /NE=" : "\\EMM386.EXE /X=";
  return "DEVICE=" + windows_folder + options + memory_window(pc_type, network_type, code);
}

BootLine autoexec_line(const std::string& link_folder, int pc_type, int network_type) {
  if (pc_type != 0 && network_type == kVivevuBoard) return {};
  // The word "LNKRES" is what `boot_file_has` looks for, so a file naming LNKRES.EXE anywhere
  // outside a REM line counts as done.
  return {link_folder + "\\LNKRES.EXE" + (pc_type == 0 ? " -0" : " -1"), "LNKRES"};
}

// Three drivers in this order: LBDRVD for PC type 1 (ZIRADA-R only, since VIVEVU-V returned
// empty), LBDRVB for PC type 0 with VIVEVU-V, and LBDRVA for PC type 0 otherwise.
BootLine config_line(const std::string& link_folder, int pc_type, int network_type) {
  if (pc_type != 0 && network_type == kVivevuBoard) return {};
  if (pc_type != 0) return {"DEVICE=" + link_folder + "\\LBDRVD.SYS /I60", "LBDRVD"};
  if (network_type == kVivevuBoard) return {"DEVICE=" + link_folder + "\\LBDRVB.SYS /1/I50", "LBDRVB"};
  return {"DEVICE=" + link_folder + "\\LBDRVA.SYS /I50/K1/B1", "LBDRVA"};
}

bool boot_file_has(const std::string& contents, const std::string& word) {
  // Both the word and each line are upper-cased (ASCII only) so the test ignores case. The match
  // is a plain substring, so "LBDRVA" also matches inside a longer name.
  const std::string wanted = upper(word);
  std::istringstream lines(contents);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string up = upper(line);
    // Only lines that begin with REM at column 0 are skipped, which includes the marker line; a
    // line with leading blanks before REM is still searched.
    if (up.rfind("REM", 0) == 0) continue;
    if (up.find(wanted) != std::string::npos) return true;
  }
  return false;
}

platform::Result<BootEdit> update_boot_files(const std::filesystem::path& root,
                                             const std::string& link_folder, int pc_type,
                                             int network_type, const std::string& command_line,
                                             const std::string& autoexec_text,
                                             const std::string& config_text) {
  BootEdit edit;
  // AUTOEXEC.BAT is edited first; if CONFIG.SYS then fails, the changed AUTOEXEC.BAT and its
  // backup stay on disk.
  platform::Result<EditResult> autoexec = edit_boot_file(
      root, "Autoexec.bat", "Autoexec", autoexec_line(link_folder, pc_type, network_type));
  if (!autoexec) return autoexec.error();
  if (autoexec->changed) {
    edit.autoexec_changed = true;
    // Only the AUTOEXEC text gets a CR LF here, so the CONFIG text added next starts on its own
    // line.
    edit.summary += autoexec_text + "\r\n";
  }
  platform::Result<EditResult> config = edit_boot_file(
      root, "Config.sys", "Config", config_line(link_folder, pc_type, network_type));
  if (!config) return config.error();
  if (config->changed) {
    edit.config_changed = true;
    edit.summary += config_text;
  }
  // The command-line argument "i" suppresses the restart request even when a file changed.
  edit.restart_wanted = (edit.autoexec_changed || edit.config_changed) && command_line != "i";
  return edit;
}

}  // namespace prefedit
