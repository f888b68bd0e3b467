// The PLC's general-purpose memory: a flat array of bytes from address 0
// that the PLC keeps for the PC side. "#3A" reads first..last (hexadecimal
// pairs, in as many answer parts as it takes), "#3B" writes a byte count
// from an address, the data cut into frames that end with "&" while bytes
// remain. The file store (gene_mem/) runs its transfers on the buffer
// workers here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plccmd/progress.h"
#include "plclink/records.h"

namespace plccmd {

// Bytes of data a "#3B" frame carries.
inline constexpr int kGeneralFirstFrameBytes = 30;
inline constexpr int kGeneralFurtherFrameBytes = 32;
inline constexpr int kGeneralLongFrameBytes = 1000;
// A read of more than this many bytes past the first opens its own window.
inline constexpr std::int32_t kGeneralReadWindowAbove = 51;
// The bytes a file read counts as one frame of its window's range.
inline constexpr std::int32_t kGeneralFileFrameBytes = 50;

// The bytes of each frame of a write of `count` bytes.
std::vector<int> general_write_split(bool long_frames, std::int64_t count);

// The frames of a write: the head (start character and station), "#3B",
// first and last as eight hexadecimal digits each and the data pairs in
// the first; the head and the data pairs in the rest; "&" after every
// frame behind which bytes remain.
std::vector<std::string> general_write_frames(std::string_view head, bool long_frames,
                                              std::int32_t first,
                                              std::span<const std::uint8_t> data);

// The request of a read: head, "#3A", first and last.
std::string general_read_frame(std::string_view head, std::int32_t first, std::int32_t last);

// Decodes the answer parts of a read, one at a time, into the bytes of
// each part. Pure: text in, bytes and a code out. No more than `expected`
// bytes are taken in all: the caller's room is last - first + 1 bytes,
// whatever the PLC sends.
class GeneralReadDecoder {
 public:
  explicit GeneralReadDecoder(std::int64_t expected) : expected_(expected) {}

  // -10100 when more parts follow, 0 for the last one, else the PLC's code
  // negated (an "!" answer), -10099 (no "$3A" before the first data, data
  // that are not whole hexadecimal pairs, a last part that leaves bytes
  // asked for unsent) or -10011 (the part would go past the bytes asked
  // for: none of it is taken).
  int take(std::string_view reply);

  // The bytes of the part taken last.
  std::span<const std::uint8_t> part_bytes() const { return part_; }
  std::int64_t received() const { return received_; }

 private:
  std::int64_t expected_;
  std::int64_t received_ = 0;
  bool first_ = true;
  std::vector<std::uint8_t> part_;
};

// Where a transfer's progress goes: the command's own window (by the
// command's rule), none, or a window of the caller's that it steps by the
// bytes of each frame.
struct TransferProgress {
  enum class Kind { own, none, caller };
  Kind kind = Kind::own;
  CProgressDlg* dialog = nullptr;  // Kind::caller
  // False: the window is served and stepped, but a cancel in it is left
  // to a later transfer (a store's closing directory write must go out).
  bool cancellable = true;
};

// The progress argument of the memory exports: null = own, -1 = none,
// any other value = the caller's window (`none_allowed`: only the read
// knows -1).
TransferProgress transfer_progress(CProgressDlg* argument, bool none_allowed);

struct GeneralRead {
  int station = 0;
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::uint8_t* buffer = nullptr;  // last - first + 1 bytes
  TransferProgress progress;
};

struct GeneralWrite {
  int station = 0;
  std::int32_t first = 0;
  std::span<const std::uint8_t> data;
  TransferProgress progress;
};

// The bodies of the exports. `received` / `written` are set as the
// exports set them (a file read reports its bytes after an error too).
int read_general_memory(plclink::OpenRecord& open, const GeneralRead& request,
                        std::int32_t& received);
int write_general_memory(plclink::OpenRecord& open, const GeneralWrite& request);
int read_general_memory_file(plclink::OpenRecord& open, int station, std::int32_t first,
                             std::int32_t last, const std::filesystem::path& path,
                             std::int32_t& received);
int write_general_memory_file(plclink::OpenRecord& open, int station, std::int32_t first,
                              const std::filesystem::path& path, std::int32_t& written);

}  // namespace plccmd
