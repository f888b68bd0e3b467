// Writing an OpenRecord's settings back to the communication settings
// file. Values out of range are first set to the reader's fallback in the
// caller's record, so that the file holds exactly what reads back.
#pragma once

#include <filesystem>
#include <string_view>

#include "plclink/records.h"
#include "tasks/settings_reader.h"

namespace plclink {

// Writes the sections of port kind `kind`. Kind 0 (and, for the legacy
// form, any kind it does not know) sets the record's port kind to 0 and
// writes nothing; kind 9 (Ethernet server mode, never saved) writes
// nothing. 0, or -10051 when a write fails.
int write_port_settings(OpenRecord& record, int kind, std::string_view key,
                        const std::filesystem::path& file, SettingsDialect dialect);

// Saves the record for program `key`: makes sure the file exists, stores
// the port code in [SOFTNAME] (when `with_port_code`) and writes the port
// sections. 0 or -10051, also stored in the record.
int save_settings(OpenRecord& record, std::string_view key, const std::filesystem::path& file,
                  bool with_port_code);

// [SOFTNAME] key = value in `file`: 0 or -10051.
int write_port_code(const std::filesystem::path& file, std::string_view key, int value);

// Creates the file when it does not exist: false when it cannot be
// created or opened for writing.
bool ensure_settings_file(const std::filesystem::path& file);

}  // namespace plclink
