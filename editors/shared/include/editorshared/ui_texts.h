// The texts of an editor: its UI-text INI, its four message tables and
// LastErrorText, the one text every failure of the run is reported with.
// All texts are in the Japanese code page (CP932).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/identity.h"
#include "platform/profile.h"
#include "platform/result.h"

namespace editorshared {

// "<program folder>/<program>.ini", read once.
class UiTextIni {
 public:
  UiTextIni() = default;
  explicit UiTextIni(std::filesystem::path file);

  // The value, right-trimmed and at most 255 bytes; nullopt when the key
  // is missing or empty, so that the text in place stays.
  std::optional<std::string> text(std::string_view section, std::string_view key) const;
  // A value that is a whole number (blanks around it allowed).
  std::optional<int> whole_number(std::string_view section, std::string_view key) const;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  platform::profile::Snapshot snapshot_;
};

// The UI-text INI of `program` in the program folder.
std::filesystem::path ui_text_ini_path(std::string_view program);

// Section [Font] of the UI-text INI: Name and Size when present, Bold,
// Italic, StrikeThrough and Underline switched on only by exactly "True",
// Weight when present. What is not given leaves the window's font alone.
struct FontChoice {
  std::optional<std::string> name;
  std::optional<int> size;
  bool bold = false;
  bool italic = false;
  bool strike_through = false;
  bool underline = false;
  std::optional<int> weight;
};
FontChoice read_font(const UiTextIni& ini);

class EditorMessages {
 public:
  // The built-in texts (UTF-8), converted to the code page.
  explicit EditorMessages(const MessageTexts& builtin);

  // Entry by entry from the UI-text INI ([Information] Message0, ...); a
  // missing or empty key keeps the entry.
  void replace_from(const UiTextIni& ini);

  // The entry; empty for an index the table does not have.
  const std::string& text(Table table, std::size_t index) const;
  std::size_t size(Table table) const;

  // The refusal of a save without a work folder; [Exclamation]
  // NoWorkFolder of the UI-text INI replaces it.
  const std::string& no_work_folder() const { return no_work_folder_; }
  // The question before a save replaces records a failed read left to
  // their defaults; [MessageBox] ReplaceUnread replaces it.
  const std::string& replace_unread() const { return replace_unread_; }

  // LastErrorText: Critical entry 0, "(" procedure ")", the number (a
  // blank in front of one that is not negative), "[" description "]".
  const std::string& last_error() const { return last_error_; }
  const std::string& compose_error(std::string_view procedure, int number,
                                   std::string_view description);
  // For our own failures: the system's error code and text.
  const std::string& compose_error(std::string_view procedure, const platform::Error& error);
  void set_last_error(std::string text) { last_error_ = std::move(text); }

 private:
  std::vector<std::string>& table(Table table);
  const std::vector<std::string>& table(Table table) const;
  MessageTexts tables_;
  std::string no_work_folder_;
  std::string replace_unread_;
  std::string last_error_;
};

// The number as the error texts write it: " 13", "-5".
std::string error_number_text(int number);

// UTF-8 source text in the code page (the built-in texts).
std::string code_page(std::string_view utf8);

}  // namespace editorshared
