// Flat exports of the user-interface and file helpers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "commonlib/ui_helpers.h"
#include "help_viewer.h"
#include "message_files.h"
#include "network_type.h"
#include "notice_window.h"
#include "platform/registry.h"
#include "plclink_seam.h"

namespace {

namespace fs = std::filesystem;

// Line numbers in the general texts; the question shows the two lines joined by a newline.
constexpr int kQuestionLine = 90;
constexpr int kQuestionDetailLine = 91;
constexpr const char* kMainProgramKey = "TAVRO";
constexpr const char* kManagerKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";
constexpr const char* kInstallLocation = "InstallLocation";

// Null C strings become empty views, so std::string_view is never built from null.
std::string_view view(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// A missing file is first created empty, in append mode so nothing is truncated. `seconds` counts
// from the system clock's epoch and is converted to file_clock. Returns false when the file cannot
// be created or its time cannot be set.
bool set_file_time(const fs::path& path, std::int32_t seconds) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    std::ofstream create(path, std::ios::binary | std::ios::app);
    if (!create) return false;
  }
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  fs::last_write_time(path, when, ec);
  return !ec;
}

}  // namespace

// Maps the interface's answer to the COMMONLIB_ID* values, in the caller's language.
COMMONLIB_API int commonlib_K_ssComfirm(std::uint32_t owner, const char* caption,
                                        std::int16_t language) {
  const std::string text =
      commonlib::message_text(commonlib::kGeneralTexts, kQuestionLine, language) + "\n" +
      commonlib::message_text(commonlib::kGeneralTexts, kQuestionDetailLine, language);
  switch (commonlib::active_user_interface().ask_yes_no_cancel_in(owner, view(caption), text, language)) {
    case commonlib::Answer::yes: return COMMONLIB_IDYES;
    case commonlib::Answer::no: return COMMONLIB_IDNO;
    case commonlib::Answer::cancel: return COMMONLIB_IDCANCEL;
  }
  // Reached only for a value outside the three enumerators.
  return COMMONLIB_IDCANCEL;
}

COMMONLIB_API void commonlib_K_MsgDisp(std::uint32_t owner, const char* text, const char* caption) {
  // The caption goes on as a pointer, so null leaves the title unchanged, as NoticeWindow::show
  // describes.
  commonlib::notice_window().show(commonlib::active_user_interface(), owner, view(text), caption);
}

COMMONLIB_API int commonlib_K_DelMsgDisp() {
  // 1 only when a window existed and was destroyed.
  return commonlib::notice_window().destroy(commonlib::active_user_interface()) ? 1 : 0;
}

// The context is ignored. Returns 0 when there is no help file or the viewer cannot be started.
COMMONLIB_API std::int32_t commonlib_K_HelpDisp(std::int32_t /*context*/) {
  const fs::path file = commonlib::help_file();
  if (file.empty()) return 0;
  return commonlib::open_with_desktop_viewer(file) ? 1 : 0;
}

COMMONLIB_API int commonlib_W_ssSetFileDate(const char* path, std::int32_t time) {
  // Null or empty paths return 0 without touching the file system.
  if (path == nullptr || *path == '\0') return 0;
  return set_file_time(path, time) ? 1 : 0;
}

COMMONLIB_API std::int16_t commonlib_W_sNetworkType() {
  const std::optional<int> kind = commonlib::program_port_kind(kMainProgramKey);
  // The modem mode is read only for modem ports; every other kind, including nullopt, goes to
  // network_type with mode 0.
  const int mode = kind == commonlib::port_kind::kModem ? commonlib::modem_mode_setting() : 0;
  return static_cast<std::int16_t>(commonlib::network_type(kind, mode));
}

// Returns -1 for a null buffer or a missing registry value. Otherwise it copies at most
// COMMONLIB_INSTALL_FOLDER_SIZE - 1 bytes and always terminates, so a longer path is cut.
COMMONLIB_API std::int16_t commonlib_T_GetManagerInstFolder(char* folder) {
  if (folder == nullptr) return -1;
  const auto location = platform::registry::get_string(kManagerKey, kInstallLocation);
  if (!location) return -1;
  const std::size_t n = std::min(location->size(), std::size_t{COMMONLIB_INSTALL_FOLDER_SIZE - 1});
  std::memcpy(folder, location->data(), n);
  folder[n] = '\0';
  return 0;
}

COMMONLIB_API int commonlib_T_GetStrLongToFloat(double value, int precision, char* text) {
  if (text == nullptr) return 0;
  // snprintf writes at most the buffer size, including the NUL, but returns the full length it
  // needed.
  const int n = std::snprintf(text, COMMONLIB_FLOAT_TEXT_SIZE, "%.*f", precision, value);
  if (n < 0) {
    text[0] = '\0';
    return 0;
  }
  // Clamped so the count matches what is in the buffer: with a size of 16, a 20-character result
  // returns 15.
  return std::min(n, COMMONLIB_FLOAT_TEXT_SIZE - 1);
}
