// The loaded file is kept whole and replaced whole on every BitTextInit;
// a lookup copies its record under the lock.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "bitconvert/bitconvert.h"
#include "settingsfiles/file_names.h"
#include "workfile_loader/load_work_file.h"

namespace {

using namespace settingsfiles;

struct BitTexts {
  std::vector<BitTextRecord> records;  // the complete records of the file
};

std::mutex g_mutex;
std::optional<BitTexts> g_texts;

// The file is read without the lock, which is taken only to swap in the result; any code other
// than kLoaded leaves g_texts empty, so the next lookup loads again.
int load() {
  workfile_loader::LoadedFile file =
      workfile_loader::load_work_file(names::kBitTexts, sizeof(PlcFileHeader));
  std::optional<BitTexts> texts;
  if (file.code == workfile_loader::kLoaded) {
    texts.emplace();
    // Only whole records after the header count, capped at kBitTextCount; a header plus 2.5
    // records gives 2 and drops the partial one.
    const std::size_t complete = std::min<std::size_t>(
        (file.bytes.size() - sizeof(PlcFileHeader)) / sizeof(BitTextRecord), kBitTextCount);
    texts->records.resize(complete);
    if (complete > 0) {
      std::memcpy(texts->records.data(), file.bytes.data() + sizeof(PlcFileHeader),
                  complete * sizeof(BitTextRecord));
    }
    for (BitTextRecord& record : texts->records) {
      // A terminator at kBitTextChars keeps each text a C string whatever bytes the file held
      // there.
      record.on.text[kBitTextChars] = '\0';
      record.off.text[kBitTextChars] = '\0';
    }
  }
  std::lock_guard lock(g_mutex);
  g_texts = std::move(texts);
  return file.code;
}

int lookup(int definition, BitTextRecord& record) {
  // Zeroing first means every return other than READY leaves the record all zero.
  std::memset(&record, 0, sizeof record);
  std::unique_lock lock(g_mutex);
  if (!g_texts) {
    // The lock is released because load takes g_mutex itself; after relocking, g_texts is checked
    // again, and if the load left it empty the load's code is returned.
    lock.unlock();
    const int code = load();
    lock.lock();
    if (!g_texts) return code;
  }
  const std::vector<BitTextRecord>& records = g_texts->records;
  // Definitions are 1-based, so 0, negatives and anything past the loaded count give NO_TEXT.
  if (definition < 1 || definition > static_cast<int>(records.size())) return BITTEXT_NO_TEXT;
  record = records[static_cast<std::size_t>(definition - 1)];
  return BITTEXT_READY;
}

}  // namespace

BITCONVERT_API std::int16_t BitTextInit() { return static_cast<std::int16_t>(load()); }

BITCONVERT_API std::int16_t BitTextLookup(std::int16_t definition, BitTextRecord* record) {
  // A null record gives NO_TEXT without loading the file.
  if (record == nullptr) return BITTEXT_NO_TEXT;
  return static_cast<std::int16_t>(lookup(definition, *record));
}
