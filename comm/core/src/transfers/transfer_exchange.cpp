/*
 * Ends a station's pending multi-part answer when one of its parts failed, and keeps the command's
 * result.
 */
#include "transfers/transfer_exchange.h"

#include "commands/reply_parsing.h"
#include "plclink/codes.h"

namespace plclink {

void end_refused_exchange(TaskCommand& command, int station) {
  const int result = command.result();
  // A success, a more-frames result, or data that announces no further parts needs no abort.
  if (result == kOk || result == kMoreFrames || !announces_more_parts(command.data())) return;
  abort_answer(command.open(), station);
  command.set_result(result);
}

}  // namespace plclink
