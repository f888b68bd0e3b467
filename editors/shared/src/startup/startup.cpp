/*
 * Starts an editor and holds its session texts. start_editor takes the single-instance guard; on
 * refusal or on a guard error it reports through Prompts and returns kExitNotStarted, otherwise it
 * builds an EditorSession and hands it to run. When the language word selects the UI-text INI, the
 * session replaces its built-in messages from the INI and its caption lookups read the INI, each
 * falling back to the design text converted to the code page.
 */
#include "editorshared/startup.h"

#include "editorshared/instance_guard.h"
#include "editorshared/ui_texts.h"

namespace editorshared {
namespace {

constexpr const char* kAlreadyRunning = "すでに起動されています。";
constexpr const char* kMainErrorTitle = "Main Module Error";

// The already-running box reads the UI-text INI in every build.
void show_already_running(const EditorIdentity& identity, const UiTextIni& ini, Prompts& prompts) {
  // The INI entry comes first; the identity's default title and the built-in text are used only
  // when their keys are missing.
  const std::string title = ini.text("Form", "Title").value_or(code_page(identity.default_title));
  const std::string text = ini.text("MessageBox", "Message").value_or(code_page(kAlreadyRunning));
  prompts.show(text, title, Icon::information);
}

}  // namespace

EditorSession::EditorSession(const EditorIdentity& id, std::string_view word, Prompts& p,
                             Neighbours& n)
    : identity(id),
      language(word),
      ui_ini(ui_text_ini_path(id.program)),
      messages(id.builtin),
      prompts(p),
      neighbours(n) {
  // Built-in messages are replaced from the INI only when the session uses it.
  if (uses_ini()) messages.replace_from(ui_ini);
}

std::optional<std::string> EditorSession::ui_text(std::string_view section,
                                                  std::string_view key) const {
  // Without the INI every lookup is empty, so callers fall back to their design text.
  if (!uses_ini()) return std::nullopt;
  return ui_ini.text(section, key);
}

std::string EditorSession::caption(std::string_view design_caption) const {
  return ui_text("Form", "Title").value_or(code_page(design_caption));
}

std::vector<std::string> EditorSession::captions(std::string_view section,
                                                 std::span<const char* const> design,
                                                 std::string_view prefix) const {
  // Only keys below the section's Max are read; a missing Max reads none. With Max 2, prefix
  // "Label" and three design captions, Label0 and Label1 come from the INI when present and the
  // third from the design.
  const int given = uses_ini() ? ui_ini.whole_number(section, "Max").value_or(0) : 0;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < design.size(); ++i) {
    std::optional<std::string> text;
    if (static_cast<int>(i) < given) text = ui_ini.text(section, std::string(prefix) + std::to_string(i));
    out.push_back(text ? *text : code_page(design[i]));
  }
  return out;
}

int start_editor(const EditorIdentity& identity, std::string_view language, Prompts& prompts,
                 Neighbours& neighbours, const std::function<int(EditorSession&)>& run) {
  // taken stays alive until start_editor returns, so the guard is held for the whole of run.
  InstanceGuard::Taken taken = InstanceGuard::take(identity.program);
  if (std::holds_alternative<InstanceGuard::Refusal>(taken)) {
    // No session exists yet, so the INI is opened directly here.
    show_already_running(identity, UiTextIni(ui_text_ini_path(identity.program)), prompts);
    return kExitNotStarted;
  }
  if (const auto* error = std::get_if<platform::Error>(&taken)) {
    // Without the guard a second editor could overwrite this one's file.
    prompts.show("Unexpected Error(Main)" + error_number_text(error->code) + "[" +
                     code_page(error->message) + "]",
                 kMainErrorTitle, Icon::exclamation);
    return kExitNotStarted;
  }
  EditorSession session(identity, language, prompts, neighbours);
  return run(session);
}

}  // namespace editorshared
