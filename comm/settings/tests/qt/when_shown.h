// Drives a modal window from a test while the window's own loop runs.
#pragma once

#include "testsupport/qt/when_shown.h"

namespace commsetup_test {

using testsupport::when_shown;

}  // namespace commsetup_test
