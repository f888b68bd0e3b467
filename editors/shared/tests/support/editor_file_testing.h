// The fixture of the settings editors' file tests: a session with boxes
// answered by a script and neighbours of the test's own, over a work folder
// made by the fixture writer. The editor's list model is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "editor_testing.h"
#include "editorshared/identity.h"
#include "editorshared/session.h"
#include "mkwork/work_folder.h"
#include "testsupport/environment.h"

namespace editorshared_test {

class EditorFileTest : public testing::Test {
 protected:
  // The editor `identity` over its file `file` of records of `record_size`
  // bytes (what an export hands over).
  EditorFileTest(const editorshared::EditorIdentity& identity, std::string file,
                 std::size_t record_size)
      : file_(std::move(file)), session_{identity, "Japanese", prompts_, neighbours_} {
    neighbours_.record_size = record_size;
  }

  void SetUp() override {
    layout_.program_folder = make_program_folder({});
    layout_.work_folder = work_;
    ASSERT_EQ(mkwork::write_all(layout_), "");
  }
  std::filesystem::path file() const { return work_ / file_; }

  const std::string file_;
  mkwork::Layout layout_;
  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_;
};

}  // namespace editorshared_test
