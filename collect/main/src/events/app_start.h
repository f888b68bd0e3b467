// CAppStart: a PLC contact or an event starts a program (or opens a
// document), then the entry answers with its informing event and relay.
// Programs start with an argument vector, never through a shell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "events/event_readers.h"

namespace tavro {

class CTavroApp;

// An application start that failed waits here for its trigger to go off.
inline constexpr std::int16_t kAppStartFailed = 4;

// The arguments of a record: split at blanks, double quotes group; nothing
// is expanded.
std::vector<std::string> SplitArguments(const std::string& arguments);
// True when W_WINEXE.PLC (and its folder) can be written by its owner
// alone, so that no other user decides what this program starts.
bool OnlyOwnerWrites(const std::string& path);

class CAppStart {
 public:
  explicit CAppStart(CTavroApp& app) : app_(app) {}
  virtual ~CAppStart() = default;

  bool InitAppStart();
  bool ReadAppStart();
  // The result of the last start.
  bool CheckAppStart();
  // A program (an executable regular file) starts with the arguments; any
  // other regular file opens with the desktop's viewer. False when the
  // path names no regular file or nothing could be started.
  static bool StartProgram(const std::string& program, const std::string& arguments);
  bool RequestsComplete() const;

  const std::vector<AppStartEntry>& entries() const { return entries_; }
  std::array<std::int16_t, settingsfiles::kAppStartCount> states{};

 private:
  bool Start(const AppStartEntry& entry);

  CTavroApp& app_;
  std::vector<AppStartEntry> entries_;
  bool relay_fired_ = false;
  bool unsafe_reported_ = false;
};

}  // namespace tavro
