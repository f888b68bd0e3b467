// Test helpers for programs that play sounds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "soundplayer/sound_player.h"

namespace soundplayer_test {

// Points ALSA at a configuration that holds only the "null" device and
// makes it the player's device. Call before the first player is made.
void use_null_device();

// A mono 16-bit WAV file of `frames` frames of silence at 8000 Hz.
void write_wave(const std::filesystem::path& file, std::int64_t frames = 8000);

// Records what a player tells, one line per event: "started NAME",
// "ended NAME finished|stopped|failed". A progress report of the file
// named `hold` waits until release() (at most 20 s, so that a test that
// fails never leaves the player's thread waiting).
class Recorder final : public soundplayer::Listener {
 public:
  explicit Recorder(std::string hold = {}) : hold_(std::move(hold)) {}
  void started(const std::filesystem::path& file) override;
  void progress(const std::filesystem::path& file, std::int64_t frames) override;
  void ended(const std::filesystem::path& file, soundplayer::Ending ending,
             const std::string& error) override;

  void release();
  std::vector<std::string> events() const;
  // Waits (at most 20 s) until `count` events were told.
  bool wait_for_events(std::size_t count) const;
  // Waits (at most 20 s) until the held file reports progress.
  bool wait_until_holding() const;

 private:
  void add(std::string event);
  std::string hold_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
  bool holding_ = false;
  bool released_ = false;
};

}  // namespace soundplayer_test
