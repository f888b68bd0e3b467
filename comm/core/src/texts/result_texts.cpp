// Exports of the result texts.
#include "plclink/result_texts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "texts/language_folder.h"
#include "texts/message_file.h"
#include "plclink/codes.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

struct LanguageAndTool {
  std::int16_t language = kLanguageEnglish;
  std::int16_t tool = 0;
};

// The language and tool words of the GlobalBlock: every process's last
// start or text lookup sets them.
std::atomic_ref<std::int16_t> language_word(GlobalBlock& global) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, language));
}
std::atomic_ref<std::int16_t> tool_word(GlobalBlock& global) {
  return shared_word<std::int16_t>(&global, offsetof(GlobalBlock, tool_code));
}

LanguageAndTool current_words() {
  GlobalBlock* global = global_block();
  if (global == nullptr) return {};
  return {language_word(*global).load(), tool_word(*global).load()};
}

void set_current_words(LanguageAndTool words) {
  if (GlobalBlock* global = global_block()) {
    language_word(*global).store(words.language);
    tool_word(*global).store(words.tool);
  }
}

void copy_text_of(std::int32_t code, LanguageAndTool words, char* out) {
  const std::string text =
      result_text(code, language_folder(words.language, words.tool), words.language, words.tool);
  const std::size_t n = std::min(text.size(), kResultTextMax);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace
}  // namespace plclink

PLCLINK_API std::int32_t QorGetErrMsg(std::int32_t code, char* out) {
  if (out == nullptr) return plclink::kErrBadArgument;
  plclink::copy_text_of(code, plclink::current_words(), out);
  return plclink::kOk;
}

PLCLINK_API std::int32_t QorNewGetErrMsg(const OpenRecord* record, std::int32_t code, char* out) {
  if (record == nullptr || out == nullptr) return plclink::kErrBadArgument;
  // The words are shared by every process; the text is taken in the
  // record's own language even when another process changes them meanwhile.
  const plclink::LanguageAndTool words{record->language, record->tool_code};
  plclink::set_current_words(words);
  plclink::copy_text_of(code, words, out);
  return plclink::kOk;
}
