// Names that depend on the user's language and on the calling program's
// tool variant: the language folders and the message file names.
#pragma once

#include <string>
#include <string_view>

namespace plclink {

// Folder of a language below the resource folder ("Japanese", "English",
// ...); unknown languages use English.
std::string_view language_folder_name(int language);

// Suffix of a language in message file names ("Jpn", "Eng", ...).
std::string_view language_file_suffix(int language);

// The tool variant appended to language folders and message files: "%03d"
// of tool / 100, empty for tool -1 or a quotient of 0.
std::string tool_variant_suffix(int tool);

// "commres" + language suffix + (variant) + ".msg".
std::string message_file_name(int language, int tool, bool with_variant);

}  // namespace plclink
