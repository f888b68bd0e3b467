/*
 * Maps a language code to its folder name and message file suffix through a fixed table, using
 * English for any code outside it. It also builds message file names from "commres", that suffix,
 * an optional three-digit tool variant and ".msg".
 */
#include "texts/language_names.h"

#include <array>
#include <cstdio>

#include "plclink/codes.h"

namespace plclink {
namespace {

struct LanguageNames {
  std::string_view folder;
  std::string_view suffix;
};

// Indexed by language code.
constexpr std::array<LanguageNames, 10> kLanguages{{
    {"Japanese", "Jpn"},
    {"English", "Eng"},
    {"Chinese_s", "Chn"},
    {"Chinese_t", "Cht"},
    {"Korean", "Kor"},
    {"Spanish", "Esp"},
    {"Italian", "Ita"},
    {"German", "Deu"},
    {"French", "Fra"},
    {"Thai", "Thi"},
}};

// A negative or too-large code gets the English entry instead of indexing past the table.
const LanguageNames& names_of(int language) {
  if (language < 0 || language >= static_cast<int>(kLanguages.size())) {
    return kLanguages[kLanguageEnglish];
  }
  return kLanguages[static_cast<std::size_t>(language)];
}

}  // namespace

std::string_view language_folder_name(int language) {
  return names_of(language).folder;
}

std::string_view language_file_suffix(int language) {
  return names_of(language).suffix;
}

std::string tool_variant_suffix(int tool) {
  // A tool of -1 or a variant of 0 gives no suffix. Otherwise the variant is zero-padded to three
  // digits, so variant 1 gives "001".
  if (tool == -1) return {};
  const int variant = tool_variant(tool);
  if (variant == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%03d", variant);
  return text;
}

// For example, language 1 without the variant gives "commresEng.msg", and with variant 1 it gives
// "commresEng001.msg".
std::string message_file_name(int language, int tool, bool with_variant) {
  std::string name = "commres";
  name += language_file_suffix(language);
  if (with_variant) name += tool_variant_suffix(tool);
  name += ".msg";
  return name;
}

}  // namespace plclink
