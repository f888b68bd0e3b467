// The names of a lock's objects in the per-user namespace.
#include <cstdint>
#include <limits.h>

#include "filelock/file_lock.h"
#include "lock_objects.h"
#include "platform/names.h"

namespace filelock {
namespace {

// The namespace keeps each object as a file and a guard file beside it
// ("guard." in front); both must fit a file name.
constexpr std::size_t kLongestFileName = NAME_MAX;
constexpr const char* kGuardPrefix = "guard.";
constexpr const char* kDigestPrefix = "filelock_";

// FNV-1a over 128 bits: a fixed-length stand-in for a name too long to
// spell out. Two names that meet in it would only share a lock.
std::string digest_text(std::string_view text) {
  unsigned __int128 hash = (static_cast<unsigned __int128>(0x6c62272e07bb0142ULL) << 64) |
                           0x62b821756295c58dULL;
  const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13bU;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= prime;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 31; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = hex[static_cast<unsigned>(hash & 15)];
    hash >>= 4;
  }
  return out;
}

bool fits(const std::string& base) {
  const std::string longest = slot_name(base, 9);
  return std::string(kGuardPrefix).size() + platform::object_file_name("mtx", longest).size() <=
         kLongestFileName;
}

}  // namespace

std::string gate_name(const std::string& base) { return base + " EVENT"; }

std::string slot_name(const std::string& base, int index) {
  return base + " SEMAPHORE " + std::to_string(index);
}

std::string object_base_name(std::string_view lock_name) {
  std::string base(lock_name);
  for (char& c : base) {
    if (c == '\\') c = '_';
  }
  if (fits(base)) return base;
  return kDigestPrefix + digest_text(base);
}

}  // namespace filelock
