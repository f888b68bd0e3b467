// Exports of the result texts.
#include "plclink/result_texts.h"

#include <cstring>
#include <string>

#include "layer_codes.h"
#include "layer_fields.h"
#include "message_file.h"
#include "settings_folders.h"

namespace plclink {
namespace {

std::string text_in_language(int code, LanguageAndTool words) {
  const auto folder = language_folder(words.language, words.tool);
  if (!folder) return format_general_message({}, code);
  return result_text(code, *folder, words.language, words.tool);
}

void copy_text(const std::string& text, char* out) {
  const std::size_t n = std::min(text.size(), kResultTextMax);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace
}  // namespace plclink

using namespace plclink;

PLCLINK_API int QorGetErrMsg(int code, char* out) {
  if (out == nullptr) return kBadArgument;
  copy_text(text_in_language(code, current_language_and_tool()), out);
  return 0;
}

PLCLINK_API int QorNewGetErrMsg(OpenRecord* record, int code, char* out) {
  if (record == nullptr || out == nullptr) return kBadArgument;
  // The words are shared by every process; the text is taken in the
  // record's own language even when another process changes them meanwhile.
  const LanguageAndTool words = record_language_and_tool(*record);
  set_current_language_and_tool(words);
  copy_text(text_in_language(code, words), out);
  return 0;
}
