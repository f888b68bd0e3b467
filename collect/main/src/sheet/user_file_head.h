// The head of a user-file definition (W_USRFFL.PLC): its first 272 bytes and
// the display event word after them, which the file-request definitions of
// a sheet take their file name and values from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "settingsfiles/user_file_file.h"

namespace tavro {

#pragma pack(push, 1)
struct UserFileHead {
  char file_name[258];
  std::int16_t record_quantity;
  std::int16_t write_mode;
  std::int16_t when_full;
  char full_event[4];
  std::int16_t decimals;
  std::int16_t field_count;
  std::int16_t display_event;  // the low half of the definition's display event
};
#pragma pack(pop)

static_assert(sizeof(UserFileHead) == 274);
static_assert(offsetof(UserFileHead, record_quantity) ==
              offsetof(settingsfiles::UserFileDefinition, record_quantity));
static_assert(offsetof(UserFileHead, display_event) ==
              offsetof(settingsfiles::UserFileDefinition, display_event));

// The head from the bytes of a definition (at least its first 274); all zero
// when they are fewer. The name always ends within its field.
UserFileHead parse_user_file_head(std::string_view definition);

// GetUserFileHead: the head of definition `number` (1-600) of W_USRFFL.PLC in
// `work_folder`; all zero when the number is outside 1-600 or the file
// cannot be read that far.
UserFileHead GetUserFileHead(const std::filesystem::path& work_folder, int number);

}  // namespace tavro
