// Reader of the device information file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace commonlib {

inline constexpr const char* kDeviceInfoName = "W_vDevInfo.ini";

enum class DeviceList { words, bits };

inline DeviceList device_list_of(std::int16_t flag) { return flag == 0 ? DeviceList::words : DeviceList::bits; }

class DeviceInfoFile {
 public:
  explicit DeviceInfoFile(std::filesystem::path file) : file_(std::move(file)) {}
  // The file of the program folder (EXESTART of the location INI); no file
  // at all when EXESTART is not set.
  static DeviceInfoFile installed();

  int count(std::string_view section, DeviceList list) const;
  // The name under word<index> / bit<index>, at most `max_chars` characters.
  std::string name(std::string_view section, DeviceList list, int index,
                   std::size_t max_chars = kNameChars) const;
  std::vector<std::string> names(std::string_view section, DeviceList list) const;

  bool number_valid(std::string_view device, std::string_view number, DeviceList form) const;
  bool is_word_name(std::string_view text, std::string_view section) const;
  std::int16_t device_code(std::string_view name, DeviceList list) const;

  static constexpr std::size_t kNameChars = 9;

 private:
  std::filesystem::path file_;
};

}  // namespace commonlib
