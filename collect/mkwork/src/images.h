// The byte images of the demo's settings files, each with its file's size
// and layout (settingsfiles/), built without touching a disk.
#pragma once

#include <string>
#include <vector>

#include "formula/compiler.h"

namespace mkwork {

using Bytes = std::vector<char>;

Bytes formula_file(const formula::DeviceNames& names);
Bytes formula_comments();
Bytes word_message_file();
Bytes bit_text_file();
Bytes user_file_file();
Bytes user_file_comments();
Bytes relay_file();
Bytes relay_comments();
Bytes file_process_file();
Bytes file_process_comments();
Bytes file_trigger_file();
Bytes macro_file();
Bytes sound_file();
Bytes weekly_file();
Bytes interval_file();
Bytes event_trigger_file();
Bytes app_start_file();
Bytes ether_file();
Bytes modem_file();
Bytes station_selection_file();
Bytes datalogger_file();
Bytes event_state_file();
Bytes sheet_definitions_file();
std::string work_ini();

}  // namespace mkwork
