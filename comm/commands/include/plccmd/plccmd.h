// Everything plccmd exports, by family.
#pragma once

#include "plccmd/program_commands.h"
#include "plccmd/progress.h"
#include "plccmd/progress_ui.h"
#include "plccmd/word_commands.h"
