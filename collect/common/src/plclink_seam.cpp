#include "plclink_seam.h"

namespace commonlib {

// PENDING(plclink): QorGetErrMsg(code, text) with a 160-byte text.
std::string result_code_text(int /*code*/) { return {}; }

// PENDING(plclink): QorFileOpen(&record, program_key), then the record's
// port kind.
std::optional<int> program_port_kind(const char* /*program_key*/) { return std::nullopt; }

}  // namespace commonlib
