// ESC stuffing of binary payloads: every byte that the line would read as
// framing (CR, ESC, "%", "<", "@") is sent with an ESC (0x1B) before it.
#pragma once

#include <cstddef>
#include <span>

namespace plclink {

// Longest stuffed payload: a frame's worth of bytes.
inline constexpr std::size_t kStuffedPayloadMax = 2050;

// Stuffs the first `length` bytes of `data` in place and returns the new
// length. A payload whose stuffed form would pass kStuffedPayloadMax bytes
// is left unchanged and 0 is returned: writing it would run past the
// buffers that callers size for one frame.
std::size_t add_escapes(char* data, std::size_t length);

// Removes the stuffing of the first `length` bytes in place (an ESC before
// one of the stuffed values is dropped; an ESC at the very end is kept);
// the bytes after the new length, up to `length`, become 0. The new length.
std::size_t remove_escapes(char* data, std::size_t length);

}  // namespace plclink
