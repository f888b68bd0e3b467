// LHA archives (.lzh): a list of files in, one archive out. Each file is
// stored as -lh5- (sliding dictionary of 8 KiB with Huffman coding) or as
// -lh0- (stored as it is), whichever is smaller, under a level-2 header
// that carries its name as given (8-bit, the Japanese code page where it is
// not ASCII), its size, modification time and CRC.
//
// The archive is written beside its final name and renamed over it only
// when complete; the files are read in slices, never held whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lha {

enum class Method { stored, lh5 };

// How files are put into the archive: the smaller of -lh5- and -lh0-, or
// always -lh0-, for a reader that knows no decompression (the backup's
// extractor).
enum class Packing { smallest, stored_only };

// What became of one file.
struct EntryResult {
  std::string name;
  Method method = Method::stored;
  std::uint64_t original_size = 0;
  std::uint64_t packed_size = 0;
};

class ArchiveWriter {
 public:
  // Starts the archive `archive`; nothing appears under that name before
  // finish().
  static platform::Result<ArchiveWriter> create(const std::filesystem::path& archive,
                                                Packing packing = Packing::smallest);

  ArchiveWriter(ArchiveWriter&&) noexcept;
  ArchiveWriter& operator=(ArchiveWriter&&) noexcept;
  ~ArchiveWriter();  // an unfinished archive is removed

  // Adds the regular file `source` under `name` (a file name; '/' separates
  // folders). Files of 4 GiB and more do not fit the header.
  platform::Result<EntryResult> add_file(const std::filesystem::path& source, std::string_view name);
  // Ends the archive and gives it its name.
  platform::Status finish();

  struct State;

 private:
  explicit ArchiveWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The archive `archive` of the files `sources`, each under its own file
// name.
platform::Result<std::vector<EntryResult>> write_archive(
    const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources,
    Packing packing = Packing::smallest);

}  // namespace lha
