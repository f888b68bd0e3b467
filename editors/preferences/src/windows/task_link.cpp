/*
 * Ties the TaskLink interface to plclink's Qor calls, and to commsetup's QorParamSet, which edit
 * asks bind_function for on each call. open, store and message pass straight through to the Qor
 * functions. edit builds the buffers QorParamSet writes into and returns either its result or the
 * binding error. bound_task_link hands out one function-local static instance that every caller
 * shares.
 */
#include "windows/task_link.h"

#include "editorshared/byte_text.h"
#include "editorshared/neighbours.h"
#include "plclink/record_fields.h"
#include "plclink/result_texts.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"

namespace prefedit {

namespace {

using ParamSet = std::int32_t (*)(plclink::OpenRecord*, const char*, std::uint32_t, const char*,
                                  const char*, const std::int32_t*, std::int16_t,
                                  const std::int16_t*, std::int16_t, std::int16_t*, std::int16_t*,
                                  char*, std::int16_t, std::int16_t);

class BoundTaskLink final : public TaskLink {
 public:
  int open(plclink::OpenRecord& record, const char* key, int language) override {
    // The tool number is set before QorFileOpen and the language after it. Only the open's own
    // result is returned, never anything from the two setters.
    QorSetToolNumber(&record, 1);
    const int result = QorFileOpen(&record, key);
    QorSetLanguage(&record, language);
    return result;
  }

  platform::Result<int> edit(plclink::OpenRecord& record, const char* key,
                             const DialogArguments& arguments) override {
    platform::Result<void*> bound = editorshared::bind_function("commsetup", "QorParamSet");
    // A failed bind returns its error before the record is touched.
    if (!bound) return bound.error();
    auto* param_set = reinterpret_cast<ParamSet>(*bound);
    std::int16_t station = 0;
    std::int16_t status = 0;
    // The route buffer is 255 blanks plus a NUL, 256 bytes in all, for QorParamSet to fill.
    // station, status and route are out-values that are dropped afterwards.
    std::string route(255, ' ');
    route.push_back('\0');
    // Both vector sizes are narrowed to int16, so each vector must stay below 32768 entries or the
    // count passed wraps.
    return param_set(&record, key, 0, arguments.caption.c_str(), arguments.help_file.c_str(),
                     arguments.help_contexts.data(),
                     static_cast<std::int16_t>(arguments.help_contexts.size()),
                     arguments.kinds.data(), static_cast<std::int16_t>(arguments.kinds.size()),
                     &station, &status, route.data(), 0, 0);
  }

  int store(plclink::OpenRecord& record, const char* key) override {
    return QorFileWrite(&record, key);
  }

  std::string message(int code) override {
    // The buffer starts as 256 NULs. The text is cut at the first NUL and its trailing blanks are
    // trimmed, so a code with no text gives an empty string.
    std::string buffer(256, '\0');
    QorGetErrMsg(code, buffer.data());
    return std::string(editorshared::trim_blanks_right(editorshared::cut_at_nul(buffer)));
  }
};

}  // namespace

TaskLink& bound_task_link() {
  // The instance is built on the first call and reused by all later callers.
  static BoundTaskLink link;
  return link;
}

}  // namespace prefedit
