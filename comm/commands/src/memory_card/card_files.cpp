/*
 * Opens the PC file on either side of a memory-card transfer and adapts it to the exchanges' word
 * sink and source. FileSink stages each word's two bytes, low byte first, in a vector. It writes
 * the vector to the file when the next word would overflow it and again at finish(), cutting at
 * the byte limit so an odd range drops the last word's high byte. FileSource reads the file in
 * chunks of at most kWriteStagingBytes and turns each byte pair into four digits of frame text.
 * prepare() sizes each staging vector before the transfer starts.
 */
#include "card_files.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "plccmd/file_codes.h"
#include "plclink/codes.h"
#include "platform/folders.h"

namespace plccmd {

// When the path is not a regular file, its folder is searched for a name that matches apart from
// case. The length comes from the filesystem, not from reading the file.
int open_pc_file_to_read(const char* path, PcFile& file, std::int64_t& length) {
  namespace fs = std::filesystem;
  fs::path name(path);
  std::error_code error;
  if (!fs::is_regular_file(name, error)) {
    if (auto found = platform::find_file_ci(name.parent_path(), name.filename().string())) {
      name = *found;
    }
  }
  // Checked again because the search may find nothing, or may find a name that is not a regular
  // file.
  if (!fs::is_regular_file(name, error)) return kErrFileOpen;
  file.reset(std::fopen(name.c_str(), "rb"));
  if (!file) return kErrFileOpen;
  // If the size cannot be read, the file is closed again, so a failure code never comes with an
  // open file.
  const auto size = fs::file_size(name, error);
  if (error) {
    file.reset();
    return kErrFileOpen;
  }
  length = static_cast<std::int64_t>(size);
  return plclink::kOk;
}

int open_pc_file_to_write(const char* path, PcFile& file) {
  file.reset(std::fopen(path, "wb"));
  return file ? plclink::kOk : kErrFileOpen;
}

int FileSink::prepare() {
  // Room for one byte more than the range, capped at kReadStagingBytes: a 5-byte limit gives 6
  // bytes (three words), so a range that fits is flushed only at finish(). With no limit the full
  // 11200 bytes are used.
  capacity_ = left_ < 0 ? kReadStagingBytes
                        : static_cast<std::size_t>(
                              std::min<std::int64_t>(left_ + 1, kReadStagingBytes));
  try {
    staging_.reserve(capacity_);
  } catch (const std::bad_alloc&) {
    return kErrNoBuffer;
  }
  return plclink::kOk;
}

int FileSink::put(std::span<const std::uint16_t> words) {
  for (const std::uint16_t word : words) {
    // Flushing before the word keeps its two bytes together and the vector within its capacity.
    if (staging_.size() + 2 > capacity_) {
      if (const int flushed = flush(); flushed != plclink::kOk) return flushed;
    }
    staging_.push_back(static_cast<std::uint8_t>(word));
    staging_.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return plclink::kOk;
}

int FileSink::flush() {
  std::size_t bytes = staging_.size();
  // With a limit, only the bytes still owed are written: with 1 left and 2 staged, only the low
  // byte goes out, and clear() discards the rest.
  if (left_ >= 0) bytes = static_cast<std::size_t>(std::min<std::int64_t>(left_, bytes));
  if (bytes > 0 && std::fwrite(staging_.data(), 1, bytes, file_) != bytes) {
    return kErrFileWrite;
  }
  // left_ stays at 0 once the limit is met, so later flushes write nothing.
  if (left_ >= 0) left_ -= static_cast<std::int64_t>(bytes);
  staging_.clear();
  return plclink::kOk;
}

int FileSink::finish() {
  if (const int flushed = flush(); flushed != plclink::kOk) return flushed;
  // fflush pushes the C library's buffer to the file, so a write failure shows here rather than at
  // close.
  return std::fflush(file_) == 0 ? plclink::kOk : kErrFileWrite;
}

int FileSource::prepare() {
  try {
    // One byte over the count to send, which leaves room for the zero an odd end appends, capped
    // at kWriteStagingBytes.
    staging_.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(left_ + 1, kWriteStagingBytes)));
  } catch (const std::bad_alloc&) {
    return kErrNoBuffer;
  }
  return plclink::kOk;
}

int FileSource::refill() {
  // A request after every byte has been read gives a zero chunk and fails, so callers must ask for
  // no more words than the byte count holds.
  const std::size_t chunk =
      static_cast<std::size_t>(std::min<std::int64_t>(left_, kWriteStagingBytes));
  staging_.resize(chunk);
  at_ = 0;
  if (chunk == 0) return kErrFileRead;
  if (std::fread(staging_.data(), 1, chunk, file_) != chunk) return kErrFileRead;
  left_ -= static_cast<std::int64_t>(chunk);
  // An odd last byte is the low byte of a word whose high byte is 0.
  if (left_ == 0 && chunk % 2 != 0) staging_.push_back(0);
  return plclink::kOk;
}

int FileSource::append(std::string& text, int count) {
  for (int i = 0; i < count; ++i) {
    // Every chunk but the last is even in size, so a word never straddles a refill; the odd last
    // chunk is padded by refill().
    if (at_ + 2 > staging_.size()) {
      if (const int read = refill(); read != plclink::kOk) return read;
    }
    const std::uint16_t word =
        static_cast<std::uint16_t>(staging_[at_] | staging_[at_ + 1] << 8);
    at_ += 2;
    append_card_words(text, &word, 1);
  }
  return plclink::kOk;
}

}  // namespace plccmd
