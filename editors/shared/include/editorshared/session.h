// What an editor's windows share for the whole run: its identity, the
// build's language, the UI-text INI, the message tables and LastErrorText,
// the boxes and the neighbours.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/identity.h"
#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"
#include "editorshared/ui_texts.h"

namespace editorshared {

struct EditorSession {
  EditorSession(const EditorIdentity& identity, std::string_view language, Prompts& prompts,
                Neighbours& neighbours);

  const EditorIdentity& identity;
  std::string language;
  UiTextIni ui_ini;
  EditorMessages messages;
  Prompts& prompts;
  Neighbours& neighbours;

  // True when the build takes its texts from the UI-text INI.
  bool uses_ini() const { return uses_ui_text_ini(language); }
  // A text of the UI-text INI in such a build; nullopt otherwise or when
  // the key is missing or empty.
  std::optional<std::string> ui_text(std::string_view section, std::string_view key) const;
  // The window caption: [Form] Title, else the design caption (UTF-8).
  std::string caption(std::string_view design_caption) const;
  // A caption array (code page): the design captions (UTF-8), in a build
  // that is not Japanese [section] <prefix><n> for n below [section] Max
  // (a Max beyond the array names no more entries).
  std::vector<std::string> captions(std::string_view section, std::span<const char* const> design,
                                    std::string_view prefix = "Caption") const;
};

}  // namespace editorshared
