// W_WINEXE.PLC as this editor saves it, read by the main program's reader:
// the entries, their program and arguments, and a file only its owner may
// write.
#include <gtest/gtest.h>

#include "document/win_exec_document.h"
#include "events/app_start.h"
#include "events/event_readers.h"
#include "settings/station_files.h"
#include "testsupport/environment.h"

namespace {

// Edits entry 3 through the editor's own save sequence: prepare the working copy, read it, write
// it, copy it back. The main program's reader then parses the saved file.
TEST(AppStartFileForTavro, WhatTheEditorSavesIsWhatTavroStarts) {
  appstart::Location location;
  location.work_folder = testsupport::make_temp_dir("work");
  appstart::WinExecDocument document(location);
  int error = 0;
  ASSERT_TRUE(document.PrepareWorkingCopy(error)) << error;
  ASSERT_TRUE(document.ReadWorkingCopy(error)) << error;
  settingsfiles::WinExecRecord& entry = document.entry(3);
  entry.execute = 1;
  entry.trigger_kind = appstart::kTriggerM;
  entry.trigger_number = 0x2A;
  entry.relay_flag = 1;
  entry.relay_station = 1;
  entry.relay_kind = 1;
  entry.relay_number = 0x45;
  appstart::set_field_text(entry.program, "/usr/bin/touch");
  appstart::set_field_text(entry.arguments, "\"a b\" c");
  ASSERT_TRUE(document.WriteWorkingCopy(error)) << error;
  ASSERT_TRUE(document.CopyBack(true, true, error)) << error;

  const std::string path = document.settings_path().string();
  // The saved file must pass the reader's rule that only its owner may write it.
  EXPECT_TRUE(tavro::OnlyOwnerWrites(path));
  const auto read = tavro::parse_app_starts(tavro::read_whole_file(path), false);
  ASSERT_EQ(read.code, tavro::kEventsRead);
  // Only entry 3 is executed, so it is the only entry the reader returns.
  ASSERT_EQ(read.entries.size(), 1u);
  const tavro::AppStartEntry& got = read.entries[0];
  EXPECT_EQ(got.record, 3);
  EXPECT_EQ(got.trigger_kind, tavro::kTriggerRelay);
  // Trigger number 0x2A is 42, which is 2 × 16 + 10, so it becomes word 2 with bit 10 set.
  EXPECT_EQ(got.word, 2);
  EXPECT_EQ(got.mask, 1u << 10);
  EXPECT_EQ(got.relay_number, 0x45);
  EXPECT_EQ(got.program, "/usr/bin/touch");
  // The quoted "a b" stays a single argument.
  EXPECT_EQ(tavro::SplitArguments(got.arguments), (std::vector<std::string>{"a b", "c"}));
}

}  // namespace
