// What a row of the window table needs around its window: a private
// install of the built programs and their language folders with a
// settings file of the row's own, COM ports that exist (pseudo-terminals
// where nothing answers, or the simulator), and the caller's record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "mkwork/work_folder.h"
#include "platform/endpoint.h"
#include "platform/serial.h"
#include "plclink/records.h"
#include "window_rules.h"

class QTranslator;

namespace plcsim {
class Simulator;
}

namespace windows_test {

class RowWorld {
 public:
  // `settings` becomes KELM_QORCOMM.INI ("\n" ends a line, written as
  // CR LF). COM1 and COM2 exist; nothing answers on them.
  explicit RowWorld(std::string_view settings = {});
  ~RowWorld();
  RowWorld(const RowWorld&) = delete;
  RowWorld& operator=(const RowWorld&) = delete;

  // The bundled simulator answers on COM1 from now on; `modem`: behind an
  // AT-command modem.
  plcsim::Simulator& start_simulator(bool modem = false);

  // A task of this process on the port of `program_key`, started for a
  // window of its own (closed when the world goes); its record.
  plclink::OpenRecord& start_task(const char* program_key, std::int16_t language);

  const std::filesystem::path& install() const { return install_; }
  // The record of `program_key` as QorFileOpen fills it, in the run's
  // language and for the calling program `tool_code`.
  plclink::OpenRecord record(const char* program_key, std::int16_t language, std::int16_t tool_code = 0) const;

 private:
  std::filesystem::path install_;
  std::map<int, platform::PseudoTerminal> ports_;
  std::unique_ptr<plcsim::Simulator> simulator_;
  std::unique_ptr<platform::LivenessToken> window_;
  std::list<plclink::OpenRecord> tasks_;  // references stay valid
};

// The user's language as the desktop gives it, for the life of the row:
// the toolkit's locale, and the names of its standard buttons (OK, Yes,
// No, Cancel), which a desktop gives in its own language. A box that
// leaves its buttons as the desktop names them answers in it.
class UserLanguage {
 public:
  explicit UserLanguage(Language language);
  ~UserLanguage();
  UserLanguage(const UserLanguage&) = delete;
  UserLanguage& operator=(const UserLanguage&) = delete;

 private:
  std::unique_ptr<QTranslator> buttons_;
};

// The other language: a desktop that does not speak the run's.
Language other_than(Language language);

// A row world with a work folder and the location INI that names it, the
// programs' message files in the program folder.
class WorkWorld {
 public:
  WorkWorld();
  const RowWorld& row_world() const { return world_; }
  const std::filesystem::path& work_folder() const { return layout_.work_folder; }

 private:
  RowWorld world_;
  mkwork::Layout layout_;
};

}  // namespace windows_test
