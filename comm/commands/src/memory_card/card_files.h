// The PC-file sides of the memory-card transfers: a file a read writes
// through a staging buffer written out whenever it is full, and a file a
// write reads front to back in chunks. Each word is two bytes of the file,
// low byte first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "card_transfer.h"

namespace plccmd {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using PcFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens the PC file to read (a path that names no file is looked for case-
// insensitively in its folder); its length into `length`. 0 or -10300.
int open_pc_file_to_read(const char* path, PcFile& file, std::int64_t& length);
// Creates or replaces the PC file. 0 or -10300.
int open_pc_file_to_write(const char* path, PcFile& file);

// Staging buffers: at most this many bytes of the PC file are held.
inline constexpr std::size_t kReadStagingBytes = 11200;
inline constexpr std::size_t kWriteStagingBytes = 10800;

class FileSink final : public CardWordSink {
 public:
  // `bytes_most`: the bytes the file takes in all (an odd range ends with
  // the low byte of its last word); below 0 for no limit.
  FileSink(std::FILE* file, std::int64_t bytes_most) : file_(file), left_(bytes_most) {}
  // Allocates the staging buffer for a range of `bytes_most` bytes; 0 or
  // -10310.
  int prepare();
  int put(std::span<const std::uint16_t> words) override;
  int finish() override;

 private:
  int flush();
  std::FILE* file_;
  std::int64_t left_;
  std::vector<std::uint8_t> staging_;
  std::size_t capacity_ = 0;
};

class FileSource final : public CardWordSource {
 public:
  // Sends the file's first `bytes` bytes (an odd count: the last word's
  // high byte is 0).
  FileSource(std::FILE* file, std::int64_t bytes) : file_(file), left_(bytes) {}
  int prepare();  // 0 or -10310
  int append(std::string& text, int count) override;

 private:
  int refill();
  std::FILE* file_;
  std::int64_t left_;  // bytes not yet read from the file
  std::vector<std::uint8_t> staging_;
  std::size_t at_ = 0;
};

}  // namespace plccmd
