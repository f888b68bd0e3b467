/*
 * Supplies the backup tool's texts: the identity with its built-in message tables, the window
 * captions and the restore-message pieces. Each caption comes from the session's UI-text INI when
 * it has one, and otherwise from a built-in design text converted to the Japanese code page.
 * identity() builds its tables once, on the first call, and stores the restore pieces as UTF-8,
 * while captions stay in the code page. A build counts as Japanese exactly when the session uses
 * no INI.
 */
#include "backup_texts.h"

#include <span>

#include "platform/text.h"

namespace backuptool {
namespace {

// When the conversion fails, the UTF-8 bytes are returned unchanged, so a failed conversion never
// leaves a caption empty.
std::string code_page(std::string_view utf8) {
  auto converted = platform::utf8_to_cp932(utf8);
  return converted ? *converted : std::string(utf8);
}

// The INI's text for the section and key wins; the design text is converted and used only when the
// session has none.
std::string from_ini(const editorshared::EditorSession& session, std::string_view section, std::string_view key,
                     std::string_view design) {
  if (auto text = session.ui_text(section, key)) return *text;
  return code_page(design);
}

}  // namespace

const editorshared::EditorIdentity& identity() {
  // Built on the first call and shared afterwards; each piece of builtin_restore_pieces() is
  // stored as UTF-8, or as it stands when it does not convert.
  static const editorshared::EditorIdentity id = [] {
    editorshared::EditorIdentity made;
    made.program = kProgram;
    made.default_title = "TAVROﾊﾞｯｸｱｯﾌﾟﾕｰﾃｨﾘﾃｨ";
    made.builtin.critical = {"予測できないエラーが発生しました。"};
    made.builtin.exclamation = {
        "同じ名前のファイルは1つしかバックアップできません。次のファイルは登録されませんでした。"};
    for (const std::string& piece : builtin_restore_pieces()) {
      auto utf8 = platform::cp932_to_utf8(piece);
      made.builtin.message_box.push_back(utf8 ? *utf8 : piece);
    }
    return made;
  }();
  return id;
}

WindowTexts window_texts(const editorshared::EditorSession& session) {
  WindowTexts texts;
  texts.title = session.caption("TAVROﾊﾞｯｸｱｯﾌﾟﾕｰﾃｨﾘﾃｨ");
  static constexpr const char* kButtons[] = {"追加(&S) ->", "<- 削除(&D)", "全選択(&A)", "全削除(&R)"};
  // Button/Max limits which EntryN keys are read: with Max 2, buttons 0 and 1 may come from the
  // INI while 2 and 3 keep their built-in texts. Without an INI the limit is 0.
  const int buttons = session.uses_ini() ? session.ui_ini.whole_number("Button", "Max").value_or(0) : 0;
  for (std::size_t i = 0; i < texts.entry_buttons.size(); ++i) {
    std::optional<std::string> text;
    if (static_cast<int>(i) < buttons) text = session.ui_text("Button", "Entry" + std::to_string(i));
    texts.entry_buttons[i] = text ? *text : code_page(kButtons[i]);
  }
  texts.ok = from_ini(session, "Button", "OK", "OK(&O)");
  texts.cancel = from_ini(session, "Button", "Cancel", "ｷｬﾝｾﾙ(&C)");
  texts.filters = {code_page("TAVRO関連ﾌｧｲﾙ"), "*.*"};
  if (session.uses_ini()) {
    const int count = session.ui_ini.whole_number("ComboBox", "Max").value_or(0);
    // At most 64 items are read. With ComboBox/Max 3, List0 replaces the built-in first filter,
    // List1 replaces "*.*", and List2 is appended; a missing ListN leaves its slot as it was.
    for (int i = 0; i < count && i < 64; ++i) {
      auto item = session.ui_text("ComboBox", "List" + std::to_string(i));
      if (!item) continue;
      if (static_cast<std::size_t>(i) < texts.filters.size()) {
        texts.filters[static_cast<std::size_t>(i)] = *item;
      } else {
        texts.filters.push_back(*item);
      }
    }
  }
  static constexpr const char* kHeading[] = {"ﾊﾞｯｸｱｯﾌﾟするﾌｧｲﾙ"};
  texts.entries_heading = session.captions("LabelEnviron", std::span<const char* const>(kHeading)).at(0);
  return texts;
}

RestorePieces restore_pieces(const editorshared::EditorSession& session) {
  RestorePieces pieces;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Each piece is read from the session's message-box table by index 0 to 14.
    pieces[i] = session.messages.text(editorshared::Table::message_box, i);
  }
  return pieces;
}

bool is_japanese(const editorshared::EditorSession& session) { return !session.uses_ini(); }

}  // namespace backuptool
