// Flat exports of the device information file.
#include <cstring>

#include "commonlib/device_info.h"
#include "device_info.h"

namespace {

// A null text is treated as an empty one.
std::string_view view(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

COMMONLIB_API int commonlib_T_DeviceSet(commonlib::ListControl* list, const char* section,
                                        std::int16_t flag) {
  if (list == nullptr) return 0;
  // The list is cleared even when no file is found. The result is 1 only when the section's count
  // is non-zero.
  list->clear();
  // Each export builds its own DeviceInfoFile through installed(), and nothing is kept between
  // calls.
  const auto file = commonlib::DeviceInfoFile::installed();
  const auto names = file.names(view(section), commonlib::device_list_of(flag));
  for (const auto& name : names) list->add_item(name);
  return file.count(view(section), commonlib::device_list_of(flag)) != 0 ? 1 : 0;
}

COMMONLIB_API int commonlib_T_GetDeviceName(std::int16_t index, char* name, const char* section,
                                            std::int16_t flag) {
  const auto file = commonlib::DeviceInfoFile::installed();
  const auto list = commonlib::device_list_of(flag);
  const int count = file.count(view(section), list);
  // A count of zero or below is returned as it stands, before the name buffer is touched.
  if (count <= 0) return count;
  if (name == nullptr) return 0;
  // The buffer is zeroed in full and at most COMMONLIB_DEVICE_NAME_SIZE - 1 characters are copied,
  // so it always ends in a NUL. The caller's buffer must hold COMMONLIB_DEVICE_NAME_SIZE bytes.
  // The index is not checked against the count.
  std::memset(name, 0, COMMONLIB_DEVICE_NAME_SIZE);
  const std::string text = file.name(view(section), list, index, COMMONLIB_DEVICE_NAME_SIZE - 1);
  std::memcpy(name, text.data(), text.size());
  return static_cast<int>(text.size());
}

COMMONLIB_API int commonlib_T_DeviceCheck(const char* device, const char* number, std::int16_t flag) {
  const auto file = commonlib::DeviceInfoFile::installed();
  return file.number_valid(view(device), view(number), commonlib::device_list_of(flag)) ? 1 : 0;
}

COMMONLIB_API int commonlib_T_DeviceNameCheck(const char* text, const char* section) {
  const auto file = commonlib::DeviceInfoFile::installed();
  return file.is_word_name(view(text), view(section)) ? 1 : 0;
}

COMMONLIB_API std::int16_t commonlib_T_GetDeviceCode(const char* name, std::int16_t flag) {
  const auto file = commonlib::DeviceInfoFile::installed();
  // The result is -1 when the name is not in [AllDevice] or has no code.
  return file.device_code(view(name), commonlib::device_list_of(flag));
}
