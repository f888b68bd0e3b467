// The registration entry of a plug-in editor, as the four share it: the
// single-instance check, the work folder, the owner window, the opening of
// the files with its failure boxes, and the modal window. Each library's
// exported <name>_W_ssRegist is a call of run_registration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "editorkit/session.h"

class QWidget;

namespace editorkit {

class EditorWindow;

struct OpeningRequest {
  WorkFolder folder;
  std::int16_t mode;
  std::int16_t number;
  Prompts& prompts;
};

// A failure at opening: its code (before the editor's mapping) and its box.
struct OpeningFailure {
  std::int16_t code;
  Box box;
};

using Opened = std::variant<std::unique_ptr<EditorSession>, OpeningFailure>;

struct EditorPlugin {
  const EditorIdentity& identity;
  // Opens or creates the settings files, makes the work copies and the
  // model, with the mode and the first number set.
  std::function<Opened(const OpeningRequest&)> open;
  // The window over the model.
  std::function<std::unique_ptr<EditorWindow>(EditorSession&, QWidget* owner)> make_window;
};

// The version check of a settings file's head: nullopt when it matches.
std::optional<OpeningFailure> check_version(std::string_view settings_bytes);

std::int16_t run_registration(const EditorPlugin& plugin, std::int16_t number, std::int16_t mode,
                              const char* owner_caption);

// The text that refuses an opening without a work folder, naming the
// location INI that should name it.
std::string no_work_folder_text();

}  // namespace editorkit
