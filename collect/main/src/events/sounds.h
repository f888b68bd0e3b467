// CSound: a wave file plays while a PLC contact or an event is on. The
// triggered entries wait in a queue and play one after the other, each for
// about three seconds at least; while a trigger stays on its sound is
// queued again, and so repeats.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "events/event_readers.h"

namespace tavro {

class CTavroApp;

// Where the sounds go: the suite's WAV player, or a recorder in tests.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the sound unless another one plays (nothing is stopped); true
  // when it started.
  virtual bool play(const std::string& path) = 0;
};

// The suite's player, on the device PLCSUITE_SOUND_DEVICE names.
std::unique_ptr<SoundOutput> MakeWavOutput();

inline constexpr std::time_t kSoundSeconds = 3;

class CSound {
 public:
  explicit CSound(CTavroApp& app) : app_(app) {}
  virtual ~CSound();

  // 0, or kEventsMissing, kEventsShort, kEventsVersion (after a box).
  int ReadSounds();
  void CheckSounds();
  // Not made until the first sound plays unless set.
  void set_output(std::unique_ptr<SoundOutput> output) { output_ = std::move(output); }

  std::size_t count() const { return entries_.size(); }
  // 0 idle, 1 queued, 2 playing.
  const std::vector<std::int16_t>& play_states() const { return play_states_; }

 private:
  CTavroApp& app_;
  std::vector<SoundEntry> entries_;
  std::vector<std::int16_t> play_states_;
  std::deque<std::size_t> queue_;
  std::time_t started_ = 0;
  std::unique_ptr<SoundOutput> output_;
};

}  // namespace tavro
