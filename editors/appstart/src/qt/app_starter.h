// The whole program: the single-instance guard, the document, the main
// window and the event loop. The exit status: 0 after the exit path, 1 when
// another instance runs, the guard cannot be made or the file is of
// another version.
#pragma once

#include "editorshared/neighbours.h"
#include "editorshared/prompts.h"

namespace appstart {

int run_appstarter(editorshared::Prompts& prompts, editorshared::Neighbours& neighbours);

}  // namespace appstart
