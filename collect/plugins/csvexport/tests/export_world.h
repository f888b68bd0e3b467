// A private world for the CSV export tests: a work folder made by the
// fixture writer (named by the location INI), the export's texts, and a
// Save-As dialog that answers from a script and records what it is shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "csvexport/save_as_ui.h"
#include "export/csv_file_out.h"
#include "mkwork/work_folder.h"
#include "platform/folders.h"
#include "settingsfiles/settingsfiles.h"
#include "testsupport/environment.h"

namespace csvexport_test {

namespace fs = std::filesystem;

class ScriptedSaveAs final : public csvexport::SaveAsUi {
 public:
  ScriptedSaveAs() { csvexport::set_save_as_ui(this); }
  ~ScriptedSaveAs() override { csvexport::set_save_as_ui(nullptr); }
  std::optional<fs::path> choose_file(std::uint32_t owner,
                                      const csvexport::SaveAsRequest& request) override {
    owners.push_back(owner);
    requests.push_back(request);
    return answer;
  }
  void show_message(std::uint32_t, std::string_view text) override {
    messages.emplace_back(text);
  }

  std::optional<fs::path> answer;  // nullopt: the user cancels
  std::vector<std::uint32_t> owners;
  std::vector<csvexport::SaveAsRequest> requests;
  std::vector<std::string> messages;
};

struct ExportWorld {
  fs::path program = testsupport::make_temp_dir("program");
  fs::path work = testsupport::make_temp_dir("work");
  fs::path out = testsupport::make_temp_dir("out");
  fs::path lang = CSVEXPORT_LANG;
  ScriptedSaveAs dialog;

  ExportWorld() {
    const mkwork::Failure failure = mkwork::write_all({program, work});
    EXPECT_EQ(failure, "");
  }

  // Runs the export of `kind` into out/<name>; the dialog answers with it.
  int run(short kind, const std::string& name, void* records = nullptr,
          void* records2 = nullptr, short count = 0) {
    dialog.answer = out / name;
    return csvexport::export_csv({7, kind, count, records, records2}, lang);
  }

  fs::path file(const std::string& name) const {
    return platform::resolve_file_ci(work, name);
  }

  // The records after the head of a work-folder file.
  template <typename Record>
  std::vector<Record> records(const std::string& name, std::size_t head, int count) const {
    const std::string bytes = testsupport::read_file(file(name));
    std::vector<Record> out(static_cast<std::size_t>(count));
    EXPECT_GE(bytes.size(), head + sizeof(Record) * out.size()) << name;
    std::memcpy(out.data(), bytes.data() + head, sizeof(Record) * out.size());
    return out;
  }

  // Overwrites the bytes of `value` at `offset` of a work-folder file.
  template <typename Value>
  void patch(const std::string& name, std::size_t offset, const Value& value) const {
    std::string bytes = testsupport::read_file(file(name));
    ASSERT_GE(bytes.size(), offset + sizeof(Value)) << name;
    std::memcpy(bytes.data() + offset, &value, sizeof(Value));
    testsupport::write_file(file(name), bytes);
  }
};

// Copies `text` into a fixed-size field (cut to leave its NUL).
template <std::size_t N>
void set_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace csvexport_test
