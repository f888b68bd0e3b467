/*
 * Supplies the editors' message and font texts. EditorMessages starts from built-in texts
 * converted to CP932. replace_from then overrides any entry that an INI snapshot gives under the
 * table's section; UiTextIni reads that snapshot once. compose_error formats critical errors from
 * the first critical text and keeps the result.
 */
#include "editorshared/ui_texts.h"

#include <charconv>

#include "editorshared/byte_text.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace editorshared {
namespace {

// Byte limit passed for every value read from the INI snapshot.
constexpr std::size_t kIniValueBytes = 255;
constexpr const char* kMessageKey = "Message";
constexpr const char* kNoWorkFolderKey = "NoWorkFolder";
constexpr const char* kReplaceUnreadKey = "ReplaceUnread";
constexpr const char* kTrue = "True";

constexpr const char* kNoWorkFolderText =
    "作業ﾌｫﾙﾀﾞが設定されていないため保存できません。作業ﾌｫﾙﾀﾞは動作環境設定(prefedit)"
    "で設定してください。";
constexpr const char* kReplaceUnreadText =
    "設定ﾌｧｲﾙを読み込めなかったため、初期値を表示しています。ﾌｧｲﾙを初期値で上書きしますか？";

// Maps each table to its INI section; a value outside the enum gets an empty section name.
const char* section_of(Table table) {
  switch (table) {
    case Table::information:
      return "Information";
    case Table::exclamation:
      return "Exclamation";
    case Table::critical:
      return "Critical";
    case Table::message_box:
      return "MessageBox";
  }
  return "";
}

constexpr Table kTables[] = {Table::information, Table::exclamation, Table::critical,
                             Table::message_box};

std::vector<std::string> code_page_texts(const std::vector<std::string>& utf8) {
  std::vector<std::string> texts;
  texts.reserve(utf8.size());
  for (const std::string& text : utf8) texts.push_back(code_page(text));
  return texts;
}

}  // namespace

// The comparison ignores case: only a Japanese language skips the INI, and any other value, empty
// included, uses it.
bool uses_ui_text_ini(std::string_view language) {
  return !platform::iequals(language, "Japanese");
}

std::string code_page(std::string_view utf8) {
  return platform::utf8_to_cp932_lossy(utf8);
}

// A non-negative number gets a leading space and a negative one keeps its minus sign: 110 gives "
// 110", -1 gives "-1".
std::string error_number_text(int number) {
  return (number >= 0 ? " " : "") + std::to_string(number);
}

UiTextIni::UiTextIni(std::filesystem::path file)
    : file_(std::move(file)), snapshot_(platform::profile::Snapshot::load(file_)) {}

// Trailing blanks are cut, and a value that is then empty counts as absent.
std::optional<std::string> UiTextIni::text(std::string_view section, std::string_view key) const {
  const std::string value(
      trim_blanks_right(snapshot_.get_string(section, key, "", kIniValueBytes)));
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<int> UiTextIni::whole_number(std::string_view section, std::string_view key) const {
  const std::optional<std::string> value = text(section, key);
  if (!value) return std::nullopt;
  // Blanks on both sides are cut, and from_chars must consume every remaining character: "12"
  // gives 12, while "12pt" or an out-of-range number gives nullopt.
  const std::string_view digits = trim_blanks(*value);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::filesystem::path ui_text_ini_path(std::string_view program) {
  return platform::install_dir() / (std::string(program) + ".ini");
}

FontChoice read_font(const UiTextIni& ini) {
  constexpr const char* kSection = "Font";
  FontChoice font;
  font.name = ini.text(kSection, "Name");
  font.size = ini.whole_number(kSection, "Size");
  // A flag is set only by the exact text True; a missing key or any other spelling leaves it
  // false.
  font.bold = ini.text(kSection, "Bold") == kTrue;
  font.italic = ini.text(kSection, "Italic") == kTrue;
  font.strike_through = ini.text(kSection, "StrikeThrough") == kTrue;
  font.underline = ini.text(kSection, "Underline") == kTrue;
  font.weight = ini.whole_number(kSection, "Weight");
  return font;
}

// Only the built-in texts are converted here; texts taken later from the INI are stored as read.
EditorMessages::EditorMessages(const MessageTexts& builtin)
    : tables_{code_page_texts(builtin.information), code_page_texts(builtin.exclamation),
              code_page_texts(builtin.critical), code_page_texts(builtin.message_box)},
      no_work_folder_(code_page(kNoWorkFolderText)),
      replace_unread_(code_page(kReplaceUnreadText)) {}

void EditorMessages::replace_from(const UiTextIni& ini) {
  for (const Table t : kTables) {
    std::vector<std::string>& entries = table(t);
    // Keys are looked up only for indices the built-in table already has, as Message0, Message1
    // and so on. INI keys beyond them are ignored, and a missing key keeps the built-in text.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (auto value = ini.text(section_of(t), kMessageKey + std::to_string(i)))
        entries[i] = std::move(*value);
    }
  }
  if (auto value = ini.text(section_of(Table::exclamation), kNoWorkFolderKey))
    no_work_folder_ = std::move(*value);
  if (auto value = ini.text(section_of(Table::message_box), kReplaceUnreadKey))
    replace_unread_ = std::move(*value);
}

// Reuses the const lookup; the cast applies to a reference into this non-const object.
std::vector<std::string>& EditorMessages::table(Table t) {
  return const_cast<std::vector<std::string>&>(std::as_const(*this).table(t));
}

// Any value not matched above falls back to the message-box table.
const std::vector<std::string>& EditorMessages::table(Table t) const {
  switch (t) {
    case Table::information:
      return tables_.information;
    case Table::exclamation:
      return tables_.exclamation;
    case Table::critical:
      return tables_.critical;
    case Table::message_box:
      break;
  }
  return tables_.message_box;
}

const std::string& EditorMessages::text(Table t, std::size_t index) const {
  // An index out of range returns a reference to a shared empty string.
  static const std::string none;
  const std::vector<std::string>& entries = table(t);
  return index < entries.size() ? entries[index] : none;
}

std::size_t EditorMessages::size(Table t) const {
  return table(t).size();
}

// Gives first critical text, (procedure), number, [description], for example
// "Unexpected.(fncUpdateTinyText) 110[held by another program]". The returned reference is
// last_error_, so the next call overwrites it.
const std::string& EditorMessages::compose_error(std::string_view procedure, int number,
                                                 std::string_view description) {
  last_error_ = text(Table::critical, 0) + "(" + std::string(procedure) + ")" +
                error_number_text(number) + "[" + std::string(description) + "]";
  return last_error_;
}

const std::string& EditorMessages::compose_error(std::string_view procedure,
                                                 const platform::Error& error) {
  return compose_error(procedure, error.code, platform::utf8_to_cp932_lossy(error.message));
}

}  // namespace editorshared
