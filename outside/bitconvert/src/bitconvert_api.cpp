// The loaded file is kept whole and replaced whole on every BitTextInit.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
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
std::shared_ptr<const BitTexts> g_texts;

int load() {
  workfile_loader::LoadedFile file =
      workfile_loader::load_work_file(names::kBitTexts, sizeof(PlcFileHeader));
  std::shared_ptr<BitTexts> texts;
  if (file.code == workfile_loader::kLoaded) {
    texts = std::make_shared<BitTexts>();
    const std::size_t complete = std::min<std::size_t>(
        (file.bytes.size() - sizeof(PlcFileHeader)) / sizeof(BitTextRecord), kBitTextCount);
    texts->records.resize(complete);
    if (complete > 0) {
      std::memcpy(texts->records.data(), file.bytes.data() + sizeof(PlcFileHeader),
                  complete * sizeof(BitTextRecord));
    }
    for (BitTextRecord& record : texts->records) {
      record.on.text[kBitTextChars] = '\0';
      record.off.text[kBitTextChars] = '\0';
    }
  }
  std::lock_guard lock(g_mutex);
  g_texts = std::move(texts);
  return file.code;
}

int lookup(int definition, BitTextRecord& record) {
  std::memset(&record, 0, sizeof record);
  std::shared_ptr<const BitTexts> texts;
  int code = BITTEXT_READY;
  {
    std::lock_guard lock(g_mutex);
    texts = g_texts;
  }
  if (!texts) {
    code = load();
    std::lock_guard lock(g_mutex);
    texts = g_texts;
  }
  if (!texts) return code;
  if (definition < 1 || definition > static_cast<int>(texts->records.size())) {
    return BITTEXT_NO_TEXT;
  }
  record = texts->records[static_cast<std::size_t>(definition - 1)];
  return BITTEXT_READY;
}

}  // namespace

BITCONVERT_API std::int16_t BitTextInit() { return static_cast<std::int16_t>(load()); }

BITCONVERT_API std::int16_t BitTextLookup(std::int16_t definition, BitTextRecord* record) {
  if (record == nullptr) return BITTEXT_NO_TEXT;
  return static_cast<std::int16_t>(lookup(definition, *record));
}
