// Flat exports of the message texts and the network-error log.
#include <algorithm>
#include <cstring>

#include "commonlib/messages.h"
#include "message_files.h"
#include "network_error_log.h"
#include "plclink_seam.h"
#include "shared_state.h"

namespace {

// `size` must be at least 1: at most size-1 bytes are copied, and the text is always terminated.
void copy_bounded(char* out, const std::string& text, std::size_t size) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// Always returns 0; `text` must hold COMMONLIB_MESSAGE_SIZE bytes and receives an empty string
// when the message cannot be found.
COMMONLIB_API std::int16_t commonlib_K_ErrMsgFileSearch(std::int16_t kind, std::int16_t line,
                                                        std::int16_t language, char* text) {
  if (text == nullptr) return 0;
  copy_bounded(text, commonlib::message_text(kind, line, language), COMMONLIB_MESSAGE_SIZE);
  return 0;
}

COMMONLIB_API std::int16_t commonlib_K_neterr(std::int16_t node, std::int16_t command,
                                              std::int16_t result, std::int16_t language,
                                              char* text) {
  // For result 512 nothing is built or logged, `text` stays untouched and 0 is returned.
  if (result == commonlib::kNotLoggedResult) return 0;
  const std::string built = commonlib::build_neterr_text(
      node, command, language, commonlib::result_code_text(result), commonlib::message_text);
  if (text != nullptr) copy_bounded(text, built, COMMONLIB_NETERR_TEXT_SIZE);
  // The log goes into the work folder held in shared state, as set through
  // commonlib_W_vSetWorkFolder, not the location ini setting.
  const std::string work_folder = commonlib::SharedState::instance().work_folder();
  const auto appended =
      commonlib::append_neterr(work_folder, built, platform::local_time(), language);
  // 1 only when the record reached the ring; `text` is filled even when logging fails.
  return appended == commonlib::NetErrAppend::logged ? 1 : 0;
}
