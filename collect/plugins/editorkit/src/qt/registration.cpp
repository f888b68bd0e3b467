#include "editorkit/qt/registration.h"

#include <QApplication>
#include <QWidget>
#include <new>

#include "commonlib/location_ini.h"
#include "editorkit/qt/editor_window.h"
#include "editorkit/qt/text.h"
#include "box_language.h"
#include "lock_wait_window.h"
#include "qt/single_instance.h"
#include "settingsfiles/plc_file_header.h"

namespace editorkit {
namespace {

// The value of WORKFILE that stands for "not set".
constexpr std::string_view kNoWorkFolder = "ERROR";

// A QApplication for the call when the calling program has none.
class ApplicationForCall {
 public:
  ApplicationForCall() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "plugin-editor";
    static char* argv[] = {name, nullptr};
    made_ = std::make_unique<QApplication>(argc, argv);
  }
  bool usable() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  }

 private:
  std::unique_ptr<QApplication> made_;
};

// The top-level window of this process whose caption is `caption`.
QWidget* find_owner(const char* caption) {
  if (caption == nullptr || *caption == '\0') return nullptr;
  const QString title = to_qt(caption);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isWindow() && w->windowTitle() == title) return w;
  }
  return nullptr;
}

std::int16_t open_and_run(const EditorPlugin& plugin, std::int16_t number, std::int16_t mode,
                          const char* owner_caption) {
  const EditorIdentity& identity = plugin.identity;
  ApplicationForCall application;
  if (!application.usable()) return identity.opening_code(kNoMemory);
  Prompts& boxes = prompts();
  // A settings file another program holds is waited for off this thread:
  // the host's windows and the editor's keep painting, and the user may
  // give the wait up, in the language of the program that opened the
  // editor, as the boxes answer.
  plcresources::LockWaitWindows lock_waits([] { return plcresources::toolkit_language(); });

  auto place = SingleInstance::take(identity.window_class);
  if (!place) {
    SingleInstance::bring_open_window_to_front(identity.window_class);
    if (mode == static_cast<std::int16_t>(Mode::picker)) boxes.show(repeated_box());
    return kAlreadyOpen;
  }

  const std::string folder = commonlib::work_folder_setting();
  if (folder.empty() || folder == kNoWorkFolder) {
    boxes.show(error_box(no_work_folder_text()));
    return identity.opening_code(kSettingsFileFailed);
  }

  QWidget* owner = find_owner(owner_caption);
  std::unique_ptr<EditorSession> session;
  try {
    Opened opened = plugin.open(OpeningRequest{WorkFolder(folder), mode, number, boxes});
    if (auto* failure = std::get_if<OpeningFailure>(&opened)) {
      if (!failure->box.text.empty()) boxes.show(failure->box);
      return identity.opening_code(failure->code);
    }
    session = std::move(std::get<std::unique_ptr<EditorSession>>(opened));
  } catch (const std::bad_alloc&) {
    boxes.show(Box{{}, text::kNoMemory, Icon::error, Buttons::ok, false, "NoMemory"});
    return identity.opening_code(kNoMemory);
  }

  session->window_opening();
  std::unique_ptr<EditorWindow> window = plugin.make_window(*session, owner);
  EditorWindow* shown = window.get();
  place->publish([shown] { shown->bring_to_front(); });
  window->set_endpoint(place->endpoint_id());
  window->exec();
  window.reset();
  // A window closed by other means than the commands leaves as Exit would.
  if (!session->left()) session->command_exit();
  const std::int16_t result = session->result();
  session.reset();
  return result;
}

}  // namespace

std::string no_work_folder_text() {
  return "The work folder is not set.\nSet " + std::string(commonlib::kWorkFolderKey) + " in [" +
         commonlib::kLocationSection + "] of " + commonlib::location_ini_path().string() + ".";
}

std::optional<OpeningFailure> check_version(std::string_view settings_bytes) {
  if (settingsfiles::version_matches({settings_bytes.data(), settings_bytes.size()}))
    return std::nullopt;
  return OpeningFailure{kOtherVersion, version_box(settings_bytes.substr(0, 4))};
}

std::int16_t run_registration(const EditorPlugin& plugin, std::int16_t number, std::int16_t mode,
                              const char* owner_caption) {
  try {
    return open_and_run(plugin, number, mode, owner_caption);
  } catch (...) {
    return plugin.identity.opening_code(kNoMemory);
  }
}

}  // namespace editorkit
