// The formula editor as its registration entry runs it.
#pragma once

#include "editorkit/qt/registration.h"

namespace formulaop {

const editorkit::EditorPlugin& plugin();

}  // namespace formulaop
