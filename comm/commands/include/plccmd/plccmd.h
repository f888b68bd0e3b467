// Everything plccmd exports, by family.
#pragma once

#include "plccmd/program_commands.h"
#include "plccmd/progress.h"
#include "plccmd/progress_ui.h"
#include "plccmd/route_texts.h"
#include "plccmd/unit_data.h"
#include "plccmd/comments.h"
#include "plccmd/dialogs.h"
#include "plccmd/gene_mem.h"
#include "plccmd/general_memory.h"
#include "plccmd/word_commands.h"
