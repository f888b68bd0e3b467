/*
 * Plays WAV files one at a time on a worker thread. play opens and checks the file on the caller's
 * thread, then puts it under the mutex into a single pending slot and starts the worker on the
 * first accepted play. run takes the pending job, marks it playing and calls the listener with the
 * lock released; play_one writes 50 ms steps to a non-blocking ALSA device, checks the stop flags
 * between writes, then waits a bounded time for the device to drain. The flags pending, playing,
 * stop_current and quit are shared under one mutex, and `changed` wakes the worker and its drain
 * waits.
 */
#include "soundplayer/sound_player.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace soundplayer {
namespace {

constexpr const char* kDeviceVariable = "PLCSUITE_SOUND_DEVICE";
constexpr const char* kDefaultDevice = "default";
// The latency asked of snd_pcm_set_params: 100 ms.
constexpr unsigned kLatencyMicroseconds = 100000;
constexpr int kStepsPerSecond = 20;  // frames handed over per step: 50 ms of sound
constexpr int kDeviceWaitMs = 50;    // one bounded wait for room on the device
constexpr auto kDrainStep = std::chrono::milliseconds(20);

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

// ALSA writes its own complaints to standard error (a machine without a
// sound card says so on every open); the player reports its failures to
// its listener instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// The ALSA error handler is global to the process, so it is installed once, on the first sound
// played.
void silence_alsa_once() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&quiet_alsa); });
}

std::string alsa_error(const std::string& what, int code) {
  return what + ": " + snd_strerror(code);
}

// The file, opened and checked on play's thread, is moved into the worker whole, so the worker
// never opens it again.
struct Job {
  std::filesystem::path file;
  SoundFile sound;
  SF_INFO info{};
};

}  // namespace

struct SoundPlayer::State {
  std::string device;
  mutable std::mutex mutex;
  std::condition_variable changed;
  // At most one sound waits: a new play overwrites the slot, and the replaced Job closes its file
  // as it is destroyed.
  std::optional<Job> pending;
  bool playing = false;
  // Asks play_one to end the current sound; run clears it at the start and end of each sound so it
  // never carries over to the next one.
  bool stop_current = false;
  bool quit = false;
  Listener* listener = nullptr;
  std::thread worker;

  void run();
  // Plays one sound; the ending and what failed.
  std::pair<Ending, std::string> play_one(Job& job, Listener* listener);
  bool stopping() {
    std::lock_guard lock(mutex);
    return stop_current || quit;
  }
  // Waits up to `step` unless a stop comes first: true when stopped.
  bool wait_or_stop(std::chrono::milliseconds step) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, step, [this] { return stop_current || quit; });
  }
};

std::string SoundPlayer::device_from_environment() {
  const char* device = std::getenv(kDeviceVariable);
  return device != nullptr && *device != '\0' ? device : kDefaultDevice;
}

SoundPlayer::SoundPlayer(std::string device) : state_(std::make_unique<State>()) {
  state_->device = std::move(device);
}

// Setting both quit and stop_current ends play_one's loops as well as run's wait; the pending
// sound is dropped so nothing else starts before the join.
SoundPlayer::~SoundPlayer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->quit = true;
    state_->stop_current = true;
    state_->pending.reset();
  }
  state_->changed.notify_all();
  if (state_->worker.joinable()) state_->worker.join();
}

const std::string& SoundPlayer::device() const {
  return state_->device;
}

void SoundPlayer::set_listener(Listener* listener) {
  std::lock_guard lock(state_->mutex);
  state_->listener = listener;
}

bool SoundPlayer::busy() const {
  std::lock_guard lock(state_->mutex);
  return state_->playing || state_->pending.has_value();
}

// The stop flag is set only while a sound plays; with nothing playing, dropping the pending sound
// is all there is to do.
void SoundPlayer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.reset();
    if (state_->playing) state_->stop_current = true;
  }
  state_->changed.notify_all();
}

PlayResult SoundPlayer::play(const std::filesystem::path& file, Mode mode) {
  std::error_code ec;
  // The error_code form lets a missing path or a folder give no_file and not throw.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return PlayResult::no_file;
  Job job;
  job.file = file;
  job.sound.reset(sf_open(file.c_str(), SFM_READ, &job.info));
  // Channels and rate must be at least 1, because play_one uses them as unsigned counts and
  // divides by the rate.
  if (!job.sound || job.info.channels < 1 || job.info.samplerate < 1) return PlayResult::unreadable;
  {
    std::lock_guard lock(state_->mutex);
    // A waiting sound counts as busy too, not only one that is playing.
    if (mode == Mode::refuse_while_busy && (state_->playing || state_->pending))
      return PlayResult::busy;
    // In replace mode the playing sound is told to stop, and the new one waits in pending until
    // run takes it; that is why `started` can mean "plays next".
    if (state_->playing) state_->stop_current = true;
    state_->pending = std::move(job);
    // The thread is started only once; it holds a raw State pointer, which stays valid because the
    // destructor joins it before state_ is freed.
    if (!state_->worker.joinable())
      state_->worker = std::thread([state = state_.get()] { state->run(); });
  }
  state_->changed.notify_all();
  return PlayResult::started;
}

void SoundPlayer::State::run() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return quit || pending.has_value(); });
    // quit is checked before pending, so the destructor ends the loop even with a sound waiting.
    if (quit) return;
    Job job = std::move(*pending);
    pending.reset();
    playing = true;
    stop_current = false;
    // The listener is copied under the lock, so set_listener changes only the sounds that start
    // later.
    Listener* told = listener;
    lock.unlock();
    if (told != nullptr) told->started(job.file);
    auto [ending, error] = play_one(job, told);
    // The file is closed before `ended` is told.
    job.sound.reset();
    if (told != nullptr) told->ended(job.file, ending, error);
    lock.lock();
    playing = false;
    stop_current = false;
    changed.notify_all();
  }
}

std::pair<Ending, std::string> SoundPlayer::State::play_one(Job& job, Listener* told) {
  silence_alsa_once();
  snd_pcm_t* raw = nullptr;
  // Non-blocking open: a full device makes writes return -EAGAIN and does not block, so a stop is
  // seen within one bounded wait.
  int code = snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (code < 0) return {Ending::failed, alsa_error("cannot open the sound device " + device, code)};
  Pcm pcm(raw);
  const auto channels = static_cast<unsigned>(job.info.channels);
  const auto rate = static_cast<unsigned>(job.info.samplerate);
  // S16 interleaved matches what sf_readf_short gives; the 1 lets ALSA resample when the device
  // does not take the file's rate.
  code = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                            rate, 1, kLatencyMicroseconds);
  if (code < 0)
    return {Ending::failed, alsa_error("the sound device refuses the sound's format", code)};

  // One step is 1/20 s of frames: 44100 Hz gives 2205 frames; a rate under 20 still gives 1.
  const snd_pcm_uframes_t step = std::max<snd_pcm_uframes_t>(1, rate / kStepsPerSecond);
  std::vector<short> buffer(step * channels);
  std::int64_t frames_done = 0;
  for (;;) {
    if (stopping()) {
      snd_pcm_drop(pcm.get());
      return {Ending::stopped, {}};
    }
    const sf_count_t read =
        sf_readf_short(job.sound.get(), buffer.data(), static_cast<sf_count_t>(step));
    // Zero or fewer frames read ends the loop at the end of the file, and the device's remaining
    // sound then plays out.
    if (read <= 0) break;
    snd_pcm_uframes_t offset = 0;
    // snd_pcm_writei may take fewer frames than offered; `offset` counts frames, so the buffer
    // position is offset * channels samples.
    while (offset < static_cast<snd_pcm_uframes_t>(read)) {
      const snd_pcm_sframes_t written =
          snd_pcm_writei(pcm.get(), buffer.data() + offset * channels,
                         static_cast<snd_pcm_uframes_t>(read) - offset);
      if (written >= 0) {
        offset += static_cast<snd_pcm_uframes_t>(written);
        continue;
      }
      if (written == -EAGAIN) {
        snd_pcm_wait(pcm.get(), kDeviceWaitMs);
      } else if (const int recovered = snd_pcm_recover(pcm.get(), static_cast<int>(written), 1);
                 recovered < 0) {
        return {Ending::failed, alsa_error("the sound device failed", recovered)};
      }
      if (stopping()) {
        snd_pcm_drop(pcm.get());
        return {Ending::stopped, {}};
      }
    }
    frames_done += read;
    if (told != nullptr) told->progress(job.file, frames_done);
  }

  // What the device still holds plays out; the wait for it is bounded by
  // its length and ends early on a stop.
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm.get(), &delay) == 0 && delay > 0) {
    // The drain wait is bounded by one second more than what the device holds: 22050 frames at
    // 44100 Hz gives 1000 + 500 = 1500 ms.
    const auto bound =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(1000 + 1000 * static_cast<std::int64_t>(delay) / rate);
    while (snd_pcm_state(pcm.get()) == SND_PCM_STATE_RUNNING &&
           snd_pcm_delay(pcm.get(), &delay) == 0 && delay > 0 &&
           std::chrono::steady_clock::now() < bound) {
      // Drains in 20 ms waits, each ending early on stop or quit.
      if (wait_or_stop(kDrainStep)) {
        snd_pcm_drop(pcm.get());
        return {Ending::stopped, {}};
      }
    }
  }
  snd_pcm_drop(pcm.get());
  return {Ending::finished, {}};
}

}  // namespace soundplayer
