/*
 * Classifies device kinds with switches over the plclink codes, and maps relay kinds to their word
 * forms and word kinds to command codes.
 */
#include "device_kinds.h"

#include "plclink/codes.h"
#include "plctools/codes.h"

namespace plctools {

using namespace plclink;

bool is_word_kind(int kind) {
  switch (kind) {
    case kDeviceSV: case kDeviceEV: case kDeviceLD: case kDeviceSpecialDT: case kDeviceDT:
    case kDeviceFL: case kDeviceIX: case kDeviceWL: case kDeviceWR: case kDeviceWY:
    case kDeviceWX: case kDeviceSpecialWR:
      return true;
    default:
      return false;
  }
}

bool is_contact_kind(int kind) {
  switch (kind) {
    case kDeviceL: case kDeviceR: case kDeviceY: case kDeviceX: case kDeviceSpecialR:
    case kDeviceT: case kDeviceC: case kDeviceP: case kDeviceE:
      return true;
    default:
      return false;
  }
}

int word_form(int kind) {
  switch (kind) {
    case kDeviceL: return kDeviceWL;
    case kDeviceR: return kDeviceWR;
    case kDeviceY: return kDeviceWY;
    case kDeviceX: return kDeviceWX;
    default: return -1;
  }
}

std::int16_t word_command(int kind, bool write) {
  // Relies on the relay word kinds being numbered from kDeviceWL up: every kind at or above it
  // gets the contact-word commands.
  if (kind >= kDeviceWL) return write ? command::kWriteContactWords : command::kReadContactWords;
  if (kind == kDeviceSV) return write ? command::kWriteSetValues : command::kReadSetValues;
  if (kind == kDeviceEV) return write ? command::kWriteElapsed : command::kReadElapsed;
  // Every other kind, including LD, DT and FL, uses the plain word commands.
  return write ? command::kWriteWords : command::kReadWords;
}

}  // namespace plctools
