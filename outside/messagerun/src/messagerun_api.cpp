// The loaded file is kept whole and replaced whole on every WordMsgInit;
// a lookup copies its row under the lock.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "messagerun/messagerun.h"
#include "settingsfiles/file_names.h"
#include "workfile_loader/load_work_file.h"

namespace {

using namespace settingsfiles;

struct Messages {
  std::vector<char> bytes;
  int count = 0;  // complete message numbers in the file, as far as its head counts them
};

std::mutex g_mutex;
std::optional<Messages> g_messages;

int load() {
  workfile_loader::LoadedFile file =
      workfile_loader::load_work_file(names::kWordMessages, sizeof(WordMessageHead));
  std::optional<Messages> messages;
  if (file.code == workfile_loader::kLoaded) {
    messages.emplace();
    WordMessageHead head;
    std::memcpy(&head, file.bytes.data(), sizeof head);
    const std::size_t complete = (file.bytes.size() - sizeof head) / sizeof(WordMessage);
    messages->count = std::clamp<int>(head.count, 0,
                                      std::min<int>(kMessageNumbers, static_cast<int>(complete)));
    messages->bytes = std::move(file.bytes);
  }
  std::lock_guard lock(g_mutex);
  g_messages = std::move(messages);
  return file.code;
}

int text_of(int message, std::int32_t value, MessageRow& record) {
  std::memset(&record, 0, sizeof record);
  std::unique_lock lock(g_mutex);
  if (!g_messages) {
    lock.unlock();
    const int code = load();
    lock.lock();
    if (!g_messages) return code;
  }
  const Messages* messages = &*g_messages;
  if (message < 1 || message > messages->count || value < 0 || value >= kMessageValues) {
    return WORDMSG_NO_TEXT;
  }
  const std::size_t at = word_message_offset(message) + offsetof(WordMessage, rows) +
                         static_cast<std::size_t>(value) * sizeof(MessageRow);
  std::memcpy(&record, messages->bytes.data() + at, sizeof record);
  // The text is handed on NUL-terminated whatever the file holds.
  record.text[kMessageTextChars] = '\0';
  return WORDMSG_READY;
}

}  // namespace

MESSAGERUN_API std::int16_t WordMsgInit() { return static_cast<std::int16_t>(load()); }

MESSAGERUN_API std::int16_t WordMsgText(std::int16_t message, std::int32_t value,
                                        MessageRow* record) {
  if (record == nullptr) return WORDMSG_NO_TEXT;
  return static_cast<std::int16_t>(text_of(message, value, *record));
}
