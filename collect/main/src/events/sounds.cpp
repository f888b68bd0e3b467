/*
 * Plays a wave file for each sound entry whose PLC relay or event is on. CheckSounds first
 * advances the queue head: it starts the head, drops it if it cannot start, or frees it after
 * kSoundSeconds. It then queues every idle entry whose trigger is on. play_states_ is indexed like
 * entries_ and keeps an entry out of the queue while it is queued or playing. The output is made
 * on first use unless one was set.
 */
#include "events/sounds.h"

#include "app/tavro_app.h"
#include "events/event_messages.h"
#include "events/informing.h"
#include "settingsfiles/file_names.h"
#include "soundplayer/sound_player.h"

namespace tavro {

namespace {

constexpr std::int16_t kSoundIdle = 0;
constexpr std::int16_t kSoundQueued = 1;
constexpr std::int16_t kSoundPlaying = 2;

class WavOutput : public SoundOutput {
 public:
  // refuse_while_busy leaves a sound that still plays uncut; the result is true only when this one
  // started.
  bool play(const std::string& path) override {
    return player_.play(path, soundplayer::Mode::refuse_while_busy) ==
           soundplayer::PlayResult::started;
  }

 private:
  soundplayer::SoundPlayer player_;
};

std::time_t seconds_of(const platform::LocalTime& now) {
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  tm.tm_mday = now.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  // The month becomes tm's 0-based month, the year counts from 1900, and -1 lets mktime work out
  // daylight saving itself.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

std::unique_ptr<SoundOutput> MakeWavOutput() {
  return std::make_unique<WavOutput>();
}

CSound::~CSound() = default;

int CSound::ReadSounds() {
  entries_.clear();
  queue_.clear();
  play_states_.clear();
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  auto read = parse_sounds(read_whole_file(WorkFile(app_, settingsfiles::names::kSounds)), modem);
  // On any failure entries_ stays empty, so CheckSounds returns at once.
  if (read.code == kEventsRead) {
    entries_ = std::move(read.entries);
    play_states_.assign(entries_.size(), kSoundIdle);
    return 0;
  }
  const std::string caption = app_.Message(msg::kSoundsCaption);
  if (read.code == kEventsVersion) {
    ShowVersionBox(app_, read.file_version, caption);
  } else {
    // kEventsMissing gives the missing text; every other failure gives the unreadable one.
    ShowReadError(
        app_,
        app_.Message(read.code == kEventsMissing ? msg::kSoundsMissing : msg::kSoundsUnreadable),
        caption);
  }
  return read.code;
}

void CSound::CheckSounds() {
  if (entries_.empty()) return;
  const std::time_t now = seconds_of(app_.environment().now());
  // Only the head is handled in a call; after it is dropped or freed, the next entry starts at the
  // next call.
  if (!queue_.empty()) {
    const std::size_t head = queue_.front();
    if (play_states_[head] == kSoundQueued) {
      if (!output_) output_ = MakeWavOutput();
      // A sound that cannot start (another one still plays, or the file is
      // missing) is dropped; it is queued again while its trigger is on.
      if (output_->play(entries_[head].path)) {
        play_states_[head] = kSoundPlaying;
        started_ = now;
      } else {
        play_states_[head] = kSoundIdle;
        queue_.pop_front();
      }
    } else if (play_states_[head] == kSoundPlaying && now >= started_ + kSoundSeconds) {
      play_states_[head] = kSoundIdle;
      queue_.pop_front();
    }
  }
  const sheetlink::EventTable events = ReadEventTable();
  const std::span<std::int16_t> words = OwnLinkWords(app_);
  const bool modem = app_.MainTask.port_kind == plclink::kPortModem;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only idle entries are queued, so no entry is in the queue twice; one freed above is queued
    // again here while its trigger stays on.
    if (play_states_[i] != kSoundIdle) continue;
    const SoundEntry& entry = entries_[i];
    bool on = false;
    if (entry.kind == kTriggerRelay) {
      // Over a modem, only relays of the site now connected count.
      on = RelayOn(words, entry.word, entry.mask) &&
           (!modem || entry.station == app_.connected_site);
    } else {
      on = EventOn(events, entry.word);
    }
    if (!on) continue;
    play_states_[i] = kSoundQueued;
    queue_.push_back(i);
  }
}

}  // namespace tavro
