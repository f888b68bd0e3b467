// W_Sound.plc's records and the list line of soundevents (369 bytes of the
// code page):
//
//   1-4     entry number, right-aligned
//   7-11    device text ("M100F", "V1F")
//   14-19   VOLKA station (network type 4 only), right-aligned in 2
//   20-51   the sound file's name when the path names an existing file
//   52-91   comment                      93-348  path
//   350-355 device code   357-362 device number   364-369 station
//
// The numbers at the end lie beyond the visible columns: they carry the
// record, so a line gives back every field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editorshared/list_model.h"
#include "settingsfiles/event_files.h"

namespace soundevents {

using settingsfiles::SoundRecord;

inline constexpr std::size_t kLineBytes = 369;
inline constexpr std::int16_t kRelayM = 18;
inline constexpr std::int16_t kEventV = 22;

// A record in memory: its bytes and its device text, which the file does
// not hold (it is made from the device code and number).
struct SoundEntry {
  SoundRecord record{};
  std::string device_text;
};

// The native path of a code-page path; empty when it cannot be converted.
std::filesystem::path native_path(std::string_view cp932_path);
// True when the code-page path names an existing file.
bool names_existing_file(std::string_view cp932_path);

class SoundCodec final : public editorshared::LineCodec {
 public:
  using FileCheck = std::function<bool(std::string_view cp932_path)>;
  explicit SoundCodec(FileCheck file_exists = names_existing_file);

  std::size_t record_size() const override { return sizeof(SoundRecord); }
  std::string blank_record() const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  std::size_t visible_columns() const override;

  SoundEntry entry_of(std::string_view line, bool selected) const;
  std::string line_of(const SoundRecord& record, std::size_t index, int network_type) const;

 private:
  FileCheck file_exists_;
};

SoundRecord blank_sound_record();
SoundRecord record_from_bytes(std::string_view bytes);
std::string bytes_of(const SoundRecord& record);

}  // namespace soundevents
