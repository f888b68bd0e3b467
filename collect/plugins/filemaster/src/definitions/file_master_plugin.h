// The file-master editor as its registration entry runs it.
#pragma once

#include "editorkit/qt/registration.h"

namespace filemaster {

const editorkit::EditorPlugin& plugin();

}  // namespace filemaster
