// Every settings-file record of the data-collection programs.
#pragma once

#include "settingsfiles/bit_text_file.h"
#include "settingsfiles/colours.h"
#include "settingsfiles/datalogger_file.h"
#include "settingsfiles/ether_file.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/event_state_file.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/file_process_file.h"
#include "settingsfiles/formula_file.h"
#include "settingsfiles/modem_file.h"
#include "settingsfiles/plc_file_header.h"
#include "settingsfiles/relay_file.h"
#include "settingsfiles/sheet_definitions_file.h"
#include "settingsfiles/station_selection_file.h"
#include "settingsfiles/user_file_file.h"
#include "settingsfiles/word_message_file.h"
