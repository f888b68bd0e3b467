// What the multi-part transfers share at the end of an exchange.
#pragma once

#include "commands/command_template.h"

namespace plclink {

// A part that was refused (more data than asked for, or garbled) while
// the station still holds further parts: its answer is ended, so that it
// takes the next command. The command's result stays.
void end_refused_exchange(TaskCommand& command, int station);

}  // namespace plclink
