// A caller's connection record with the fields the result texts and folder
// functions read.
#pragma once

#include <cstdint>
#include <cstring>

struct OpenRecord;

namespace plclink_test {

struct alignas(8) RecordBytes {
  unsigned char bytes[304] = {};

  RecordBytes(std::int16_t language, std::int16_t tool) {
    std::memcpy(bytes + 94, &language, 2);
    std::memcpy(bytes + 96, &tool, 2);
  }
  OpenRecord* get() { return reinterpret_cast<OpenRecord*>(bytes); }
};

}  // namespace plclink_test
