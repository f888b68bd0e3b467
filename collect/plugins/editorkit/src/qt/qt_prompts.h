// Qt's message boxes and wait window, while a QApplication runs.
#pragma once

#include "editorkit/prompts.h"

namespace editorkit {

// nullptr without a QApplication.
Prompts* qt_prompts();

}  // namespace editorkit
