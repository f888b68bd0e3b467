// The operation-formula editor without its window: W_WRDCAL.PLC and
// W_WRDCAL.CMT through their work copies, compiled whole whenever the
// editor opens, runs or saves, and the list of the compile errors.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editorkit/lists.h"
#include "editorkit/qt/registration.h"
#include "editorkit/session.h"
#include "formula/compiler.h"
#include "settingsfiles/formula_file.h"

namespace formulaop {

inline constexpr int kFormulas = settingsfiles::kFormulaCount;
inline constexpr int kTextChars = settingsfiles::kExpressionChars;
inline constexpr int kErrorListRows = 20;

inline constexpr const char* kFailedToCreate = "Failed to create file.";
inline constexpr const char* kCompiling = "Compiling";
inline constexpr const char* kCompiledWithErrors = "Error discovered during compiling.";
inline constexpr const char* kCompiledWell = "Successfully completed";
inline constexpr const char* kNoCompileErrors = "Compiling error does not exist.";

const editorkit::EditorIdentity& identity();

// Opens (creating) the files, makes the work copies and the model.
editorkit::Opened open_formulas(const editorkit::OpeningRequest& request,
                                const formula::DeviceNames& names);

// Where the error texts are looked for when the work folder has none: the
// folder of the library.
std::filesystem::path shipped_error_texts();

struct ErrorRow {
  int formula = 0;   // on the first row of each formula; 0 on the second
  bool read = true;  // "Read  :" or "Write :"
  std::string text;
};

class FormulaEditor final : public editorkit::EditorSession {
 public:
  FormulaEditor(const editorkit::OpeningRequest& request, const formula::DeviceNames& names);
  platform::Status make_work_copies(const std::string& formulas, const std::string& comments);

  void window_opening() override;
  std::int16_t selected_number() const override { return static_cast<std::int16_t>(current_); }
  bool take_window() override;
  editorkit::SaveOutcome save(editorkit::SaveReason reason) override;
  bool changed() const override { return changed_; }

  // --- what the window shows ---
  int current() const { return current_; }
  const std::vector<std::string>& list_lines() const { return lines_; }
  const std::string& comment() const { return comment_; }
  const std::string& read_text() const { return read_; }
  const std::string& write_text() const { return write_; }
  int erroneous_expressions() const { return erroneous_; }
  int formulas_with_errors() const { return failing_formulas_; }
  static constexpr editorkit::ScrollRange kScroll{1, kFormulas, 10};

  // --- what the window hands over ---
  void set_comment(std::string text) { comment_ = std::move(text); }
  void set_read(std::string text) { read_ = std::move(text); }
  void set_write(std::string text) { write_ = std::move(text); }

  // --- commands ---
  void command_run();
  // True when there are errors to list (the list opens); else the status says so.
  bool command_error_list();
  editorkit::ScrollRange error_list_range() const;
  // The rows of the error list from the `position`-th formula with an error.
  std::vector<ErrorRow> error_rows(int position) const;
  void choose_formula(int number);
  void scroll(editorkit::ScrollAction action, int thumb = 0);

 protected:
  bool prepare_leaving(editorkit::LeaveCommand command) override;

 private:
  editorkit::fs::path formulas_copy() const;
  editorkit::fs::path comments_copy() const;
  // Compiles the 100 formulas of the work copy and writes their error
  // codes and the compiled block back into it; the status tells how it went.
  bool compile_all();
  bool read_current();
  std::optional<std::string> error_texts() const;

  editorkit::WorkFolder folder_;
  const formula::DeviceNames& names_;
  int current_;
  bool changed_ = false;
  int erroneous_ = 0;
  int failing_formulas_ = 0;
  std::vector<std::int16_t> read_errors_, write_errors_;
  std::string comment_, read_, write_;
  std::string taken_comment_, taken_read_, taken_write_;
  std::vector<std::string> lines_;
};

}  // namespace formulaop
