// Everything plccmd exports, by family.
#pragma once

#include "plccmd/config_area.h"
#include "plccmd/ladder_writes.h"
#include "plccmd/program_commands.h"
#include "plccmd/progress.h"
#include "plccmd/progress_ui.h"
#include "plccmd/route_texts.h"
#include "plccmd/sample_trace.h"
#include "plccmd/shared_banks.h"
#include "plccmd/unit_data.h"
#include "plccmd/comments.h"
#include "plccmd/dialogs.h"
#include "plccmd/memory_card.h"
#include "plccmd/card_lists.h"
#include "plccmd/gene_mem.h"
#include "plccmd/general_memory.h"
#include "plccmd/word_commands.h"
