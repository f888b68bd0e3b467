/*
 * Test support for the sound player: it points the player at a null output device, writes silent
 * WAV files to play, and records the player's listener callbacks as text lines. Recorder's
 * callbacks run on the player's thread and share the event list and flags with the test under one
 * mutex. Each change notifies one condition variable, and the test-side waits end after at most 20
 * seconds. A progress report for the held file blocks the player's thread until release(), so a
 * test can act while a file is mid-play.
 */
#include "sound_testing.h"

#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace soundplayer_test {
namespace {

constexpr auto kLongest = std::chrono::seconds(20);

const char* ending_name(soundplayer::Ending ending) {
  switch (ending) {
    case soundplayer::Ending::finished:
      return "finished";
    case soundplayer::Ending::stopped:
      return "stopped";
    case soundplayer::Ending::failed:
      return "failed";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

}  // namespace

void use_null_device() {
  setenv("ALSA_CONFIG_PATH", SOUNDPLAYER_ALSA_CONF, 1);
  setenv("PLCSUITE_SOUND_DEVICE", "null", 1);
}

void write_wave(const std::filesystem::path& file, std::int64_t frames) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  // With one channel a frame is one sample, so the default 8000 frames make one second.
  const std::vector<short> silence(static_cast<std::size_t>(frames), 0);
  sf_writef_short(out, silence.data(), frames);
  sf_close(out);
}

void Recorder::add(std::string event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

void Recorder::started(const std::filesystem::path& file) {
  add("started " + file.filename().string());
}

void Recorder::progress(const std::filesystem::path& file, std::int64_t) {
  // Only the held file's reports block; every other file returns here without taking the lock.
  if (file.filename() != hold_) return;
  std::unique_lock lock(mutex_);
  holding_ = true;
  changed_.notify_all();
  // Without release() the wait gives up after 20 s and playback continues, while holding_ stays
  // true.
  changed_.wait_for(lock, kLongest, [this] { return released_; });
}

void Recorder::ended(const std::filesystem::path& file, soundplayer::Ending ending,
                     const std::string&) {
  add("ended " + file.filename().string() + " " + ending_name(ending));
}

void Recorder::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

std::vector<std::string> Recorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool Recorder::wait_for_events(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kLongest, [&] { return events_.size() >= count; });
}

bool Recorder::wait_until_holding() const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kLongest, [&] { return holding_; });
}

}  // namespace soundplayer_test
