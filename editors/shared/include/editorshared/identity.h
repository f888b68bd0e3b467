// What each form-based settings editor tells the shared modules about
// itself, and the build's language word.
//
// Texts given here are UTF-8 in the source; the editor works in the
// Japanese code page (CP932), the code page of its files and of its
// UI-text INI, and converts once when its tables are filled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editorshared {

// The language word of this build. Any word but "Japanese" takes captions
// and messages from the program's UI-text INI.
inline constexpr std::string_view kBuildLanguage = "English";

// True when the build's texts are replaced from the UI-text INI.
bool uses_ui_text_ini(std::string_view language);

// The four message tables, each entry addressed by its index.
enum class Table { information, exclamation, critical, message_box };

struct MessageTexts {
  std::vector<std::string> information;
  std::vector<std::string> exclamation;
  std::vector<std::string> critical;
  std::vector<std::string> message_box;
};

struct EditorIdentity {
  // Names the single-instance mutex and the UI-text INI "<program>.ini"
  // in the program folder.
  std::string program;
  // Title of the already-running box when the UI-text INI has none (UTF-8).
  std::string default_title;
  // Built-in texts of the message tables (UTF-8); their sizes are the
  // tables' sizes.
  MessageTexts builtin;
};

// The built-in message tables of a settings editor, laid out as
// MessageIndexes addresses them. `settings` names the editor's settings
// (UTF-8) in the read failure and the change question: "ｻｳﾝﾄﾞ" gives
// "ｻｳﾝﾄﾞ設定ﾌｧｲﾙの読込に失敗しました。"; the editor's own exclamations
// follow the three every editor has.
MessageTexts settings_editor_texts(std::string_view settings,
                                   std::vector<std::string> own_exclamations = {});

}  // namespace editorshared
