// The word-message editor as its registration entry runs it.
#pragma once

#include "editorkit/qt/registration.h"

namespace msgop {

const editorkit::EditorPlugin& plugin();

}  // namespace msgop
