// Classification of result codes, shared by QorErrClass and the message
// texts.
#pragma once

namespace plclink {

// 0 success, 1 positive, 2 the PLC's own code, 3 codes with texts of their
// own, 4 memory-card codes, 99 library codes.
int error_class(int code);

}  // namespace plclink
