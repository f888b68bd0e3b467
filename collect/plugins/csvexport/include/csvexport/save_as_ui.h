// The windows the CSV export shows: the Save-As dialog and its message
// boxes. A program that runs a QApplication gets Qt's save dialog by
// default; without one (and in every test) the headless default cancels
// the dialog and writes messages to standard error, unless the program
// installs its own implementation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "csvexport/export.h"

namespace csvexport {

// What the Save-As dialog offers. Texts are in the resource files' code
// page (CP932); implementations convert them for display.
struct SaveAsRequest {
  std::string filter;             // "<description> (<pattern>)" entries separated by ";;"
  std::string default_extension;  // added to a name typed without one
  std::string default_name;       // the kind's file name; empty for none
};

class CSVEXPORT_CXX_API SaveAsUi {
 public:
  virtual ~SaveAsUi();

  // The path the user chose, or nullopt when the dialog was cancelled. The
  // dialog asks before an existing file is replaced, accepts a name only in
  // an existing folder and leaves the current folder as it is.
  virtual std::optional<std::filesystem::path> choose_file(std::uint32_t owner,
                                                           const SaveAsRequest& request) = 0;

  // A box with an OK button; returns when the user has seen it.
  virtual void show_message(std::uint32_t owner, std::string_view text) = 0;
};

// Installs `ui` for every later export (nullptr goes back to the default).
// The caller keeps it alive while installed.
CSVEXPORT_CXX_API void set_save_as_ui(SaveAsUi* ui);

}  // namespace csvexport
