/*
 * Reads device names, limits and codes from the device information INI file through the platform
 * profile functions. A DeviceInfoFile holds only the file path, which is empty when the program
 * folder is not set; an empty path gives 0, an empty name or false. Each section lists names under
 * word<i> or bit<i>, with a count under wordcnt or bitcnt. [DeviceMax] holds each device's highest
 * number, and [DeviceCode] holds a code under the same key as the device's place in [AllDevice].
 */
#include "device_info.h"

#include <string>

#include "device_address.h"
#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace commonlib {
namespace {

namespace profile = platform::profile;

constexpr const char* kAllDevices = "AllDevice";
constexpr const char* kDeviceCodes = "DeviceCode";
constexpr const char* kDeviceMax = "DeviceMax";

std::string count_key(DeviceList list) { return list == DeviceList::words ? "wordcnt" : "bitcnt"; }

std::string name_key(DeviceList list, int index) {
  return (list == DeviceList::words ? "word" : "bit") + std::to_string(index);
}

}  // namespace

DeviceInfoFile DeviceInfoFile::installed() {
  const std::string folder = program_folder_setting(kLongFolderChars);
  if (folder.empty()) return DeviceInfoFile({});
  return DeviceInfoFile(platform::resolve_file_ci(folder, kDeviceInfoName));
}

int DeviceInfoFile::count(std::string_view section, DeviceList list) const {
  if (file_.empty()) return 0;
  return profile::get_int(file_, section, count_key(list), 0);
}

std::string DeviceInfoFile::name(std::string_view section, DeviceList list, int index,
                                 std::size_t max_chars) const {
  if (file_.empty()) return {};
  return profile::get_string(file_, section, name_key(list, index), "", max_chars);
}

std::vector<std::string> DeviceInfoFile::names(std::string_view section, DeviceList list) const {
  std::vector<std::string> out;
  const int n = count(section, list);
  for (int i = 0; i < n; ++i) out.push_back(name(section, list, i));
  return out;
}

bool DeviceInfoFile::number_valid(std::string_view device, std::string_view number,
                                  DeviceList form) const {
  if (file_.empty()) return false;
  const int max = profile::get_int(file_, kDeviceMax, device, -1);
  // A device missing from [DeviceMax] reads as -1 and is invalid.
  if (max < 0) return false;
  // Bit numbers take the relay form, so "12F" is 207 and is checked against that device's max.
  const std::int32_t value =
      form == DeviceList::bits ? parse_relay(number) : parse_decimal16(number);
  // A decimal text above 32767 comes out of the 16-bit parser negative; it
  // is as malformed as any other text that gives no number.
  if (value < 0) return false;
  return value <= max;
}

bool DeviceInfoFile::is_word_name(std::string_view text, std::string_view section) const {
  const int n = count(section, DeviceList::words);
  for (int i = 0; i < n; ++i) {
    // Names come back at most kNameChars characters long, so a longer text never matches. The
    // comparison is case-sensitive.
    if (name(section, DeviceList::words, i) == text) return true;
  }
  return false;
}

std::int16_t DeviceInfoFile::device_code(std::string_view device, DeviceList list) const {
  const int n = count(kAllDevices, list);
  for (int i = 0; i < n; ++i) {
    if (name(kAllDevices, list, i) == device) {
      // The code sits under the same key, for example bit3, in [DeviceCode]. A missing code gives
      // -1, as does a device that is not listed.
      return static_cast<std::int16_t>(profile::get_int(file_, kDeviceCodes, name_key(list, i), -1));
    }
  }
  return -1;
}

}  // namespace commonlib
