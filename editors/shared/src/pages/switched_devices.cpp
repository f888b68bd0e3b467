/*
 * Moves four switched devices, two triggers, a contact and an event (indexes 0 to 3), between page
 * fields and stored triggers and texts. show_switched fills the fields, take_switched writes the
 * flags and texts back, and check_switched parses the texts into each trigger's kind and number.
 * check_switched reads the texts take_switched builds, so take must come first; it returns the
 * index of the first device that fails, or kSwitchedDevices when all pass.
 */
#include "editorshared/switched_devices.h"

#include "editorshared/box_values.h"
#include "editorshared/byte_text.h"

namespace editorshared {

bool& SwitchedFields::switched(std::size_t device) {
  // Indexes 0 and 1 are triggers, 2 is the contact, and any higher index is the event.
  return device < 2 ? trigger_on[device] : device == 2 ? contact_on : event_on;
}

bool SwitchedFields::switched(std::size_t device) const {
  // The const overload reuses the non-const one and writes nothing.
  return const_cast<SwitchedFields&>(*this).switched(device);
}

std::string& SwitchedFields::device_text(std::size_t device) {
  return device < 2 ? trigger[device] : device == 2 ? contact_number : event_number;
}

const std::string& SwitchedFields::device_text(std::size_t device) const {
  return const_cast<SwitchedFields&>(*this).device_text(device);
}

void show_switched(const ShownTriggers& triggers, std::int16_t time_limit,
                   const SwitchedTexts& texts, SwitchedFields& fields) {
  for (std::size_t i = 0; i < kSwitchedDevices; ++i) fields.switched(i) = triggers[i]->flag == 1;
  // Shown numbers drop the first character of the stored text, so "V12" shows as "12";
  // take_switched puts the "V" back.
  fields.trigger = {text_after(texts.once_text, 1), text_after(texts.always_text, 1)};
  fields.time_limit = std::to_string(time_limit);
  fields.no_limit = time_limit == 0;
  // The contact kind goes straight into contact_device, which take_switched later uses as an index
  // into devices.
  fields.contact_device = triggers[2]->kind;
  fields.contact_number = text_after(texts.contact_text, 1);
  fields.event_number = text_after(texts.event_text, 1);
}

void take_switched(SwitchedFields& fields, const std::vector<std::string>& devices,
                   const SwitchedTriggers& triggers, std::int16_t& time_limit,
                   SwitchedTexts& texts) {
  for (std::size_t i = 0; i < kSwitchedDevices; ++i) triggers[i]->flag = fields.switched(i) ? 1 : 0;
  texts.once_text = "V" + zero_when_blank(fields.trigger[0]);
  texts.always_text = "V" + zero_when_blank(fields.trigger[1]);
  // The time limit takes leading_number's value, narrowed to int16.
  time_limit = static_cast<std::int16_t>(leading_number(fields.time_limit).value);
  texts.contact_text =
      chosen_device(devices, fields.contact_device) + zero_when_blank(fields.contact_number);
  texts.event_text = "V" + zero_when_blank(fields.event_number);
}

std::size_t check_switched(const SwitchedFields& fields, const SwitchedTexts& texts,
                           const SwitchedTriggers& triggers) {
  // Each check fills its trigger's kind and number and stops at the first device that fails.
  if (!bit_device(texts.once_text, triggers[0]->kind, triggers[0]->number)) return 0;
  if (!bit_device(texts.always_text, triggers[1]->kind, triggers[1]->number)) return 1;
  // The contact's text is its device name and the number as typed.
  const std::string& number = fields.contact_number;
  // The name is found by cutting off the number's length: "X" plus "12" gives "X12", and cutting 2
  // characters leaves "X".
  const std::string device =
      texts.contact_text.substr(0, texts.contact_text.size() - number.size());
  if (!contact_device(device, number, *triggers[2])) return 2;
  if (!bit_device(texts.event_text, triggers[3]->kind, triggers[3]->number)) return 3;
  return kSwitchedDevices;
}

void set_no_limit(SwitchedFields& fields, bool on) {
  fields.no_limit = on;
  // Switching no limit on sets the box to "0"; switching it off leaves the text as it is.
  if (on) fields.time_limit.assign(1, '0');
}

}  // namespace editorshared
