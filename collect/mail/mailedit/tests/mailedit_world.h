// A work folder and a program folder made by the fixture writer, with the
// location INI naming both, for the editor's tests.
#pragma once

#include <filesystem>

#include "mkwork/work_folder.h"
#include "testsupport/environment.h"

namespace mailedit_test {

struct EditorWorld {
  std::filesystem::path program = testsupport::make_temp_dir("program");
  std::filesystem::path work = testsupport::make_temp_dir("work");
  EditorWorld() {
    mkwork::Layout layout;
    layout.program_folder = program;
    layout.work_folder = work;
    const mkwork::Failure failed = mkwork::write_all(layout);
    if (!failed.empty()) throw std::runtime_error(failed);
  }
  std::string folder() const { return work.string() + "/"; }
};

}  // namespace mailedit_test
