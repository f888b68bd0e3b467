// The suite's one player of WAV files: the file is read by libsndfile and
// played through ALSA on "default", or on the device that the environment
// variable PLCSUITE_SOUND_DEVICE names ("null" in the tests).
//
// Playing is asynchronous: play() checks the file and returns at once, one
// thread of the player plays one sound after the other. Two ways to ask:
// Mode::replace stops what plays and starts the new sound (the settings
// editor's Play button); Mode::refuse_while_busy answers `busy` while a
// sound plays or waits (the main program's sound events).
//
// Every wait on the device is bounded: the device is driven without
// blocking, so a stop takes effect within one short step whatever the
// device does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace soundplayer {

enum class Mode { replace, refuse_while_busy };

enum class PlayResult {
  started,     // the sound plays, or plays next once the stopped one has ended
  busy,        // refuse_while_busy and a sound plays or waits
  no_file,     // an empty path or one that names no file
  unreadable,  // the file is not a sound file libsndfile reads
};

enum class Ending { finished, stopped, failed };

// What the player does, told on the player's thread. Playing waits while
// a call runs.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void started(const std::filesystem::path& /*file*/) {}
  // After each step of frames handed to the device.
  virtual void progress(const std::filesystem::path& /*file*/, std::int64_t /*frames*/) {}
  // `error` says what failed (the device, the file); empty otherwise.
  virtual void ended(const std::filesystem::path& /*file*/, Ending, const std::string& /*error*/) {}
};

class SoundPlayer {
 public:
  // The device name; by default the one of PLCSUITE_SOUND_DEVICE, else "default".
  explicit SoundPlayer(std::string device = device_from_environment());
  ~SoundPlayer();  // stops the sound and ends the player's thread
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  PlayResult play(const std::filesystem::path& file, Mode mode);
  // Stops what plays and drops what waits.
  void stop();
  // True while a sound plays or waits to play.
  bool busy() const;
  // Not owned; nullptr for none. Set it before playing.
  void set_listener(Listener* listener);

  const std::string& device() const;

  static std::string device_from_environment();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace soundplayer
