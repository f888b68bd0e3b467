// SoundIn without its widgets: the page of one sound entry.
#pragma once

#include <string>

#include "editorshared/input_page.h"
#include "records/sound_codec.h"
#include "soundplayer/sound_player.h"

namespace soundevents {

inline constexpr int kDeviceM = 0;  // items of the device letter box
inline constexpr int kDeviceV = 1;

// The controls' values, in the code page.
struct SoundFields {
  bool event = false;         // chkEvent
  int device = kDeviceM;      // cmbDevice0
  std::string device_number;  // txtDevice
  std::string station;        // txtNumber
  std::string path;           // txtDetail0
  std::string comment;        // txtDetail1
};

class SoundPage final : public editorshared::InputPageModel {
 public:
  SoundPage(editorshared::ListModel& list, std::size_t item, const SoundCodec& codec,
            soundplayer::SoundPlayer& player);

  SoundFields fields;

  // The device letter chosen: "V" disables the station and its picker.
  void choose_device(int device) {
    fields.device = device;
    notify();
  }
  bool station_enabled() const { return fields.device != kDeviceV; }
  // The sound-file chooser: a chosen file becomes the path.
  void browse();
  // Plays the page's file; an empty path or one that names no file plays
  // nothing.
  void play();

  const SoundEntry& shown() const { return shown_; }

 protected:
  void show_record(std::size_t line) override;
  void take_page() override;
  bool page_changed() const override;
  int check_page() override;
  std::string page_record() const override { return bytes_of(shown_.record); }
  void drop_page() override;
  std::string& station_text() override { return fields.station; }

 private:
  void show_entry(const SoundEntry& entry);

  const SoundCodec& codec_;
  soundplayer::SoundPlayer& player_;
  SoundEntry shown_;
  SoundEntry kept_;
};

}  // namespace soundevents
