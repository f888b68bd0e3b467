// What of a request crosses to the manager: the manager fills what does
// not come with zeros, and must end up with the very record the caller made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plclink/codes.h"
#include "plclink/records.h"
#include "transport/sent_request.h"

namespace {

using namespace plclink;

// A view of the record's own bytes with no copy, so the test can check that the sent part starts
// at the record itself.
std::span<const std::byte> bytes_of(const RequestRecord& request) {
  return {reinterpret_cast<const std::byte*>(&request), sizeof request};
}

// The record as the manager makes it of what it received.
RequestRecord as_served(std::span<const std::byte> sent) {
  // Starting from a zeroed record and copying at most sizeof bytes stands in for the manager's
  // zero fill. The memcmp at the end then passes only if every dropped byte was zero.
  RequestRecord served{};
  std::memcpy(&served, sent.data(), std::min(sent.size(), sizeof served));
  return served;
}

struct SentCase {
  const char* what;
  std::uint32_t kind;
  std::function<void(RequestRecord&)> fill;
  std::size_t sent;  // bytes that cross
};

TEST(SentRequest, OnlyTheUsedBytesCrossAndTheManagerServesTheSameRecord) {
  // The header always crosses whole, even when it is all zeros, and the header fields set in the
  // third case add nothing beyond it.
  constexpr std::size_t kHead = kRequestHeaderSize;
  // The 17-character frame crosses without its terminating NUL, since the manager's zero fill
  // restores it.
  const std::vector<SentCase> cases = {
      {"a text frame", REQ_TEXT, [](RequestRecord& r) { std::strcpy(r.data, "%01#RDD0010000100"); },
       kHead + 17},
      {"a frame with nothing in it", REQ_TEXT, [](RequestRecord&) {}, kHead},
      {"the header's own fields count", REQ_TEXT,
       [](RequestRecord& r) {
         r.task_number = 3;
         r.extra = 1;
       },
       kHead},
      {"monitor slots with an empty one between", REQ_MONITOR,
       [](RequestRecord& r) {
         std::strcpy(r.data, "%01#MGS");
         // The cut falls at the last non-zero byte, so the empty slot between offsets 7 and 240
         // still crosses, giving kHead + 240 + 6.
         std::strcpy(r.data + 2 * 120, "%01#MG");
       },
       kHead + 2 * 120 + 6},
      {"a block of zeros within raw data that declares its length", REQ_RAW_DATA,
       [](RequestRecord& r) {
         r.data[0] = 0x10;
         r.data[200] = 0x02;
         r.data_length = 300;
       },
       kHead + 300},
      {"raw data whose declared length ends before its last byte", REQ_RAW_DATA,
       [](RequestRecord& r) {
         r.data[0] = 0x10;
         r.data[9] = 0x7F;
         r.data_length = 4;
       },
       kHead + 10},
      {"a declared length beyond the record", REQ_RAW_DATA,
       [](RequestRecord& r) { r.data_length = 32000; }, sizeof(RequestRecord)},
      {"a negative declared length", REQ_RAW_DATA, [](RequestRecord& r) { r.data_length = -5; },
       kHead},
      {"data up to the last byte", REQ_TEXT,
       [](RequestRecord& r) { r.data[kRequestDataSize - 1] = 'x'; }, sizeof(RequestRecord)},
      {"a byte just before a block boundary from the end", REQ_TEXT,
       [](RequestRecord& r) { r.data[kRequestDataSize - 65] = 'x'; }, sizeof(RequestRecord) - 64},
  };
  for (const SentCase& c : cases) {
    RequestRecord request{};
    c.fill(request);
    const std::span<const std::byte> sent = sent_part_of_request(c.kind, bytes_of(request));
    EXPECT_EQ(sent.data(), bytes_of(request).data()) << c.what;
    EXPECT_EQ(sent.size(), c.sent) << c.what;
    const RequestRecord served = as_served(sent);
    EXPECT_EQ(std::memcmp(&served, &request, sizeof request), 0) << c.what;
  }
}

// Open and server-connect records are returned at full length, whatever they hold.
TEST(SentRequest, OpenRecordsAndShortRequestsGoWhole) {
  OpenRecord open{};
  const std::span<const std::byte> whole(reinterpret_cast<const std::byte*>(&open), sizeof open);
  EXPECT_EQ(sent_part_of_request(REQ_OPEN, whole).size(), sizeof open);
  EXPECT_EQ(sent_part_of_request(REQ_SERVER_CONNECT, whole).size(), sizeof open);

  // A caller may send less than the whole record; what it sends is cut the same way.
  RequestRecord request{};
  std::strcpy(request.data, "%01#RT");
  // A span of kHead + 100 bytes is cut to kHead + 6. A header-only span stays as it is, and a span
  // of 10 bytes, shorter than the header, is returned unchanged.
  const std::span<const std::byte> shorter = bytes_of(request).first(kRequestHeaderSize + 100);
  EXPECT_EQ(sent_part_of_request(REQ_TEXT, shorter).size(), kRequestHeaderSize + 6);
  EXPECT_EQ(sent_part_of_request(REQ_TEXT, shorter.first(kRequestHeaderSize)).size(),
            kRequestHeaderSize);
  EXPECT_EQ(sent_part_of_request(REQ_TEXT, shorter.first(10)).size(), 10u);
}

}  // namespace
