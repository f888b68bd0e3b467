// Everything plccmd exports, by family.
#pragma once

#include "plccmd/progress.h"
#include "plccmd/progress_ui.h"
#include "plccmd/word_commands.h"
