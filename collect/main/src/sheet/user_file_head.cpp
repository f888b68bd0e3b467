/*
 * Reads the head of one user-file definition from W_USRFFL.PLC. GetUserFileHead checks the number,
 * takes the user-files lock for reading, seeks to the definition's offset and passes the bytes to
 * parse_user_file_head, which copies them into the packed head. Any failure gives an all-zero
 * head.
 */
#include "sheet/user_file_head.h"

#include <cstring>
#include <fstream>

#include "filelock/file_lock.h"
#include "platform/folders.h"
#include "settingsfiles/file_names.h"

namespace tavro {

UserFileHead parse_user_file_head(std::string_view definition) {
  UserFileHead head{};
  if (definition.size() < sizeof head) return head;
  std::memcpy(&head, definition.data(), sizeof head);
  // Zeroing the last byte keeps a name that fills all 258 bytes from running past its field.
  head.file_name[sizeof head.file_name - 1] = '\0';
  head.full_event[sizeof head.full_event - 1] = '\0';
  return head;
}

UserFileHead GetUserFileHead(const std::filesystem::path& work_folder, int number) {
  if (number < 1 || number > settingsfiles::kUserFileCount) return UserFileHead{};
  // filemaster rewrites the file under this lock.
  filelock::FileLock guard(filelock::kUserFilesLock, filelock::Side::read);
  if (!guard) return UserFileHead{};
  std::ifstream file(platform::resolve_file_ci(work_folder, settingsfiles::names::kUserFiles),
                     std::ios::binary);
  if (!file) return UserFileHead{};
  file.seekg(static_cast<std::streamoff>(settingsfiles::user_file_offset(number)));
  char bytes[sizeof(UserFileHead)] = {};
  if (!file.read(bytes, sizeof bytes)) return UserFileHead{};
  return parse_user_file_head(std::string_view(bytes, sizeof bytes));
}

}  // namespace tavro
