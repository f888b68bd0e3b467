/*
 * Builds a private install folder of links to the programs and data files next to this executable,
 * writes its settings and optional PLC table, and points PLCSUITE_INSTALL_DIR and PLCSUITE_COM<n>
 * at them for programs started later.
 */
#include "private_install.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/folders.h"

namespace e2e {

void install_privately(const std::filesystem::path& dir, std::string_view settings,
                       std::string_view plc_table) {
  namespace fs = std::filesystem;
  const fs::path built = platform::executable_path().parent_path();
  fs::create_directories(dir);
  for (const char* name : {"commmanager", "plcsim", "plcsim_models.txt", "English", "Japanese", "P_EANOTH.MSG",
                           "P_JANOTH.MSG", "P_EQNET.MSG", "P_JQNET.MSG"}) {
    fs::create_symlink(built / name, dir / name);
  }
  // The main program starts the mail manager from the install folder.
  if (std::error_code ec; fs::exists(built / "mailsender", ec)) fs::create_symlink(built / "mailsender", dir / "mailsender");
  std::ofstream(dir / "KELM_QORCOMM.INI", std::ios::binary) << settings;
  // With an empty plc_table no KELM_QorPlc.dat is written at all.
  if (!plc_table.empty()) std::ofstream(dir / "KELM_QorPlc.dat", std::ios::binary) << plc_table;
  ::setenv("PLCSUITE_INSTALL_DIR", dir.c_str(), 1);
}

void point_com_port(int com, const std::filesystem::path& device) {
  ::setenv(("PLCSUITE_COM" + std::to_string(com)).c_str(), device.c_str(), 1);
}

}  // namespace e2e
