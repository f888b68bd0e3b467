/*
 * Turns stored device kind and number pairs into display text through commonlib. When a pair
 * cannot be written, a default device is used, and the pair is reset in place so the stored value
 * matches what is shown.
 */
#include "editorshared/device_texts.h"

#include "commonlib/device_address.h"
#include "commonlib/device_kind.h"
#include "editorshared/byte_text.h"

namespace editorshared {
namespace {

namespace dk = commonlib::device_kind;

constexpr std::size_t kTextBuffer = 255;

}  // namespace

std::optional<std::string> bit_device_text(std::int16_t kind, std::int16_t number) {
  // The zeroed buffer is cut at its first NUL so only what the call wrote is kept; a nonzero
  // return gives nullopt.
  char text[kTextBuffer] = {};
  if (commonlib_W_spPutBitDev(text, kind, number) != 0) return std::nullopt;
  return std::string(cut_at_nul(std::string_view(text, sizeof text)));
}

std::optional<std::string> word_device_text(std::int16_t kind, std::int16_t number) {
  char text[kTextBuffer] = {};
  if (commonlib_K_Put_Device_Wrd(text, kind, number) != 0) return std::nullopt;
  return std::string(cut_at_nul(std::string_view(text, sizeof text)));
}

std::string event_text(std::int16_t& kind, std::int16_t& number) {
  if (std::optional<std::string> text = bit_device_text(kind, number)) return *text;
  // An event that cannot be written falls back to V0, and the pair is reset to match.
  kind = dk::V;
  number = 0;
  return "V0";
}

std::string event_text(settingsfiles::SettingTrigger& trigger) {
  return event_text(trigger.kind, trigger.number);
}

std::string contact_text(settingsfiles::SettingTrigger& contact) {
  // The R_SPECIAL kind is never written; it always falls back to R0.
  if (contact.kind != dk::R_SPECIAL) {
    if (std::optional<std::string> text = bit_device_text(contact.kind, contact.number))
      return *text;
  }
  contact.kind = dk::R;
  contact.number = 0;
  return "R0";
}

}  // namespace editorshared
