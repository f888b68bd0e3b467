// The CSV export behind CSV_FileOut: loads the texts, finds the work
// folder, asks for the file name and has the kind's writer build the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "csvexport/save_as_ui.h"

namespace csvexport {

struct ExportCall {
  std::uint32_t owner = 0;
  short kind = 0;
  short count = 0;
  void* records = nullptr;
  void* records2 = nullptr;
};

// The kind's default file name, or nullptr for a kind outside 0-16.
const char* default_file_name(short kind);

// CSV_FileOut with the resource file taken from `resource_folder` (the
// library's own folder) and the windows of the installed SaveAsUi.
int export_csv(const ExportCall& call, const std::filesystem::path& resource_folder);

// Why the calling thread's last export_csv failed; empty when it did not,
// or when the failure was shown already.
const std::string& last_failure();
void set_last_failure(std::string reason);

// The SaveAsUi in use: the installed one, Qt's when the program runs a
// QApplication, else the headless one.
SaveAsUi& active_save_as_ui();

}  // namespace csvexport
