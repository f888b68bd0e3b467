// The relay settings editor as its registration entry runs it.
#pragma once

#include "editorkit/qt/registration.h"

namespace netsetup {

const editorkit::EditorPlugin& plugin();

}  // namespace netsetup
