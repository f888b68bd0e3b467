#include "plclink_seam.h"

#include <cstring>

#include "plclink/records.h"
#include "plclink/result_texts.h"
#include "plclink/task_lifecycle.h"

namespace commonlib {

std::string result_code_text(int code) {
  // The core library writes at most 160 bytes; the rest is headroom.
  char text[512] = {};
  QorGetErrMsg(code, text);
  text[sizeof(text) - 1] = '\0';
  return text;
}

std::optional<int> program_port_kind(const char* program_key) {
  plclink::OpenRecord record{};
  if (QorFileOpen(&record, program_key) != 0) return std::nullopt;
  return record.port_kind;
}

}  // namespace commonlib
