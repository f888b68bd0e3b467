/*
 * Edits one sound entry for SoundIn without widgets. show_record decodes the list line into
 * shown_, copies it into kept_ and fills fields. take_page writes fields back into shown_,
 * page_changed compares shown_ with kept_, and check_page validates the station and device before
 * it sets the trigger code and number. drop_page restores kept_, and browse and play act on the
 * path field.
 */
#include "windows/sound_page.h"

#include <cstdint>
#include <cstring>

#include "commonlib/device_address.h"
#include "editorshared/byte_text.h"
#include "records/sound_texts.h"

namespace soundevents {
namespace {

using editorshared::StatusColour;

// Indexed by kDeviceM (0) and kDeviceV (1).
constexpr const char* kDeviceLetters[] = {"M", "V"};
constexpr const char* kWavePattern = "*.wav";

bool same_bytes(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

SoundPage::SoundPage(editorshared::ListModel& list, std::size_t item, const SoundCodec& codec,
                     soundplayer::SoundPlayer& player)
    : InputPageModel(list, item), codec_(codec), player_(player) {}

void SoundPage::show_entry(const SoundEntry& entry) {
  const SoundRecord& r = entry.record;
  fields.event = r.enabled == 1;
  fields.station = std::to_string(r.station);
  // Any code other than kEventV shows as M.
  fields.device = r.trigger_kind == kEventV ? kDeviceV : kDeviceM;
  // Drops the device letter: "M100F" gives "100F".
  fields.device_number = entry.device_text.empty() ? std::string() : entry.device_text.substr(1);
  fields.path =
      std::string(editorshared::cut_at_nul(std::string_view(r.wave_file, sizeof r.wave_file)));
  fields.comment = std::string(
      editorshared::cut_at_nul(std::string_view(r.comment, settingsfiles::kSoundCommentBytes)));
}

void SoundPage::show_record(std::size_t line) {
  // The enabled flag comes from whether the list line is selected.
  shown_ = codec_.entry_of(list().line_text(line), list().selected(line));
  kept_ = shown_;
  show_entry(shown_);
}

void SoundPage::take_page() {
  SoundRecord& r = shown_.record;
  r.enabled = fields.event ? 1 : 0;
  // The station box shows its number as it is taken: "" is 0, "07" is 7.
  const editorshared::WholeNumber station = editorshared::leading_number(fields.station);
  fields.station = std::to_string(station.value);
  r.station = static_cast<std::int16_t>(station.value);
  // A blank number becomes "0", so the device text is at least "M0".
  if (editorshared::trim_blanks_right(fields.device_number).empty()) fields.device_number = "0";
  // Example: V with number "3" gives "V3", which check_page parses later.
  shown_.device_text = kDeviceLetters[fields.device == kDeviceV ? 1 : 0];
  shown_.device_text += fields.device_number;
  const std::string path = editorshared::nul_padded(fields.path, sizeof r.wave_file);
  // The path is padded to the field's size, so no bytes of a longer earlier path are left behind.
  std::memcpy(r.wave_file, path.data(), path.size());
  const std::string comment =
      editorshared::nul_padded(fields.comment, settingsfiles::kSoundCommentBytes);
  std::memcpy(r.comment, comment.data(), comment.size());
}

bool SoundPage::page_changed() const {
  const SoundRecord& a = shown_.record;
  const SoundRecord& b = kept_.record;
  const auto* bytes_a = reinterpret_cast<const char*>(&a);
  const auto* bytes_b = reinterpret_cast<const char*>(&b);
  // Trigger code and number are not compared, because device_text carries them; the path's zero
  // bytes and the reserved bytes are compared as raw bytes.
  return shown_.device_text != kept_.device_text || a.enabled != b.enabled ||
         a.station != b.station || !same_bytes(a.wave_file, b.wave_file, sizeof a.wave_file) ||
         !same_bytes(bytes_a + settingsfiles::kSoundPathZeroOffset,
                     bytes_b + settingsfiles::kSoundPathZeroOffset, 2) ||
         !same_bytes(a.comment, b.comment, settingsfiles::kSoundCommentBytes) ||
         !same_bytes(bytes_a + settingsfiles::kSoundReservedOffset,
                     bytes_b + settingsfiles::kSoundReservedOffset,
                     settingsfiles::kSoundReservedBytes);
}

int SoundPage::check_page() {
  const std::string& out_of_range = text(editorshared::Table::exclamation, msg::kOutOfRange);
  // A station that is not shown is kept as stored, whatever it holds.
  if (station_shown()) {
    const editorshared::WholeNumber station = editorshared::leading_number(fields.station);
    // Example: "65", "0" or "" fails; "1" to "64" passes.
    if (!station.in_range || station.value < kStationLowest || station.value > kStationHighest) {
      show_status(out_of_range, StatusColour::red);
      request_focus("txtNumber", false);
      return editorshared::kPageInvalid;
    }
  }
  std::int16_t code = 0;
  std::int32_t number = 0;
  // This parses shown_.device_text, so take_page must already have run; a text that does not
  // parse, or a number past INT16_MAX, is rejected with the focus on txtDevice.
  if (commonlib_W_spGetBitDev(shown_.device_text.c_str(), &code, &number) != 0 ||
      number > INT16_MAX) {
    show_status(out_of_range, StatusColour::red);
    request_focus("txtDevice", true);
    return editorshared::kPageInvalid;
  }
  // The code and number are written only after both checks pass, so an invalid page leaves them as
  // they were.
  shown_.record.trigger_kind = code;
  shown_.record.trigger_number = static_cast<std::int16_t>(number);
  return editorshared::kPageValid;
}

void SoundPage::drop_page() {
  // Discards the edits: shown_ goes back to the values read from the line.
  shown_ = kept_;
  show_entry(shown_);
}

void SoundPage::browse() {
  if (busy()) return;
  editorshared::EditorSession& session = list().session();
  // The chooser starts from the current path with a *.wav filter; missing button texts become
  // empty strings.
  editorshared::FileChoice choice{fields.path, kWavePattern, caption(),
                                  session.ui_text("Button", "OK").value_or(std::string()),
                                  session.ui_text("Button", "Cancel").value_or(std::string())};
  // A cancelled or empty choice keeps the path; notify runs in either case.
  if (std::optional<std::string> chosen = session.prompts.choose_file(choice);
      chosen && !chosen->empty()) {
    fields.path = *chosen;
  }
  notify();
}

void SoundPage::play() {
  if (busy()) return;
  // Blanks are trimmed, so a path padded with blanks still plays.
  const std::string_view path = editorshared::trim_blanks(fields.path);
  if (path.empty() || !names_existing_file(path)) return;
  player_.play(native_path(path), soundplayer::Mode::replace);
}

}  // namespace soundevents
