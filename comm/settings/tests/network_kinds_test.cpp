// The kind tables of a parameter run: how tool codes change the allowed
// kinds, which kind a port starts at, what the network-type box lists, and
// how the three exports turn their arguments into a mask.
#include <gtest/gtest.h>

#include "frame/texts.h"
#include "plclink/codes.h"
#include "runner/network_kinds.h"
#include "runner/network_type_box.h"
#include "runner/param_runner.h"

namespace {

using namespace commsetup;

TEST(NetworkKinds, AdjustKindMaskByToolCode) {
  struct Row {
    int tool;
    KindMask in;
    KindMask out;
  };
  const Row rows[] = {
      {0, 0x0001, 0x8001},        // the general tool gets USB
      {100, 0x0001, 0x0001},      // ... only with the whole tool value 0
      {1, 0x1FFFF, 0x1FDAF},      // no 4, 6, 9
      {101, 0x0250, 0x0000},
      {3, 0x0400, 0x8003},        // with 10: 10 goes, 0, 1 and 15 come
      {3, 0x4360, 0x8001},        // without 10: 5, 6, 8, 9, 14 go, 0 and 15 come
      {4, 0x41E3, 0x0210},        // the fixed-format tool: 4 and 9 only
      {5, 0x0241, 0x0001},
      {16, 0x0240, 0x0000},
      {6, 0x43E2, 0x0011},
      {11, 0x0001, 0x8001},
      {2, 0x1FFFF, 0x1FFFF},
      {7, 0x0002, 0x0002},
      {-1, 0x0250, 0x0250},       // a negative tool code changes nothing
  };
  for (const Row& r : rows) {
    EXPECT_EQ(adjust_kind_mask(r.tool, r.in), r.out) << "tool " << r.tool << " mask " << std::hex << r.in;
  }
}

TEST(NetworkKinds, KindFromPortAndTheBoxNormalisation) {
  struct Row {
    int port_kind;
    int tool;
    KindMask mask;
    int start;          // the box's start kind
    int current;        // the box's current kind
    int port_after;     // the record's port kind afterwards
  };
  constexpr KindMask kAll = 0x1FFFF;
  const Row rows[] = {
      {1, 0, kAll, 0, 0, 1},
      {1, 2, kAll, 6, 6, 1},
      {1, 2, kAll & ~kind_bit(6), 11, 11, 1},  // ToolCode 2 without kind 6
      {1, 4, kAll, 9, 9, 1},
      {2, 0, kAll, 2, 2, 2},
      {3, 0, kAll, 3, 3, 3},
      {4, 0, kAll, 5, 5, 0},                   // an unused port kind: no connection
      {5, 1, kAll, 14, 14, 5},
      {5, 1, kAll & ~kind_bit(14), 7, 7, 5},
      {5, 2, kAll & ~kind_bit(4), 12, 12, 5},
      {5, 3, kAll & ~kind_bit(7), 4, 4, 5},
      {5, 0, kAll, 4, 4, 5},
      {6, 0, kAll, 1, 1, 6},
      {7, 0, kAll, 1, 1, 6},
      {8, 0, kAll, 13, 13, 8},
      {8, 0, kAll & ~kind_bit(13), 8, 8, 8},
      {10, 0, kAll, 16, 16, 10},
      {10, 0, kAll & ~kind_bit(16), 15, 15, 10},
      {99, 0, kAll, 5, 5, 0},
      {2, 0, kind_bit(6) | kind_bit(9), 6, 6, 1},   // not allowed: the lowest allowed kind
      {2, 0, 0, 0, 0, 1},                            // nothing allowed: kind 0 is added
      {1, 1, kind_bit(10), 1, 10, 6},                // kind 10 starts as the modem kind
  };
  for (const Row& r : rows) {
    plclink::OpenRecord record{};
    record.port_kind = static_cast<std::int16_t>(r.port_kind);
    record.tool_code = static_cast<std::int16_t>(r.tool);
    NetworkTypeBox box(record, r.mask);
    SCOPED_TRACE(testing::Message() << "port " << r.port_kind << " tool " << r.tool << " mask " << std::hex << r.mask);
    EXPECT_EQ(box.start_kind(), r.start);
    EXPECT_EQ(box.current_kind(), r.current);
    EXPECT_EQ(+record.port_kind, r.port_after);
  }
}

struct FillRow {
  int tool;
  int port_kind;
  KindMask mask;
  std::vector<int> kinds;
  int selection;
  bool enabled;
};

TEST(NetworkKinds, BoxFilling) {
  const FillRow rows[] = {
      // Every allowed kind in order, kind 10 never.
      {0, 1, kind_bit(0) | kind_bit(6) | kind_bit(10) | kind_bit(15), {0, 6, 15}, 0, true},
      // ToolCode 4: "RS232C" (kind 9), then the modem and Ethernet when allowed.
      {4, 1, kind_bit(9) | kind_bit(1) | kind_bit(4), {9, 1, 4}, 0, true},
      {4, 1, kind_bit(9), {9}, 0, false},
      // One entry only: the box is disabled.
      {0, 2, kind_bit(2), {2}, 0, false},
      // The current kind not among them: "VOLKA(RS232C)" added, nothing selected.
      {1, 1, kind_bit(10), {0}, -1, false},
  };
  for (const FillRow& r : rows) {
    plclink::OpenRecord record{};
    record.port_kind = static_cast<std::int16_t>(r.port_kind);
    record.tool_code = static_cast<std::int16_t>(r.tool);
    NetworkTypeBox box(record, r.mask);
    const BoxFill fill = box.fill();
    std::vector<int> kinds;
    for (const BoxEntry& e : fill.entries) kinds.push_back(e.kind);
    SCOPED_TRACE(testing::Message() << "tool " << r.tool << " mask " << std::hex << r.mask);
    EXPECT_EQ(kinds, r.kinds);
    EXPECT_EQ(fill.selection, r.selection);
    EXPECT_EQ(fill.enabled, r.enabled);
  }
}

TEST(NetworkKinds, TheFixedFormatToolNamesKind9Rs232c) {
  plclink::OpenRecord record{};
  record.port_kind = 1;
  record.tool_code = 4;
  NetworkTypeBox box(record, kind_bit(9));
  EXPECT_EQ(box.fill().entries.at(0).label_id, kStrLabelRs232c);
  record.tool_code = 0;
  NetworkTypeBox general(record, kind_bit(9));
  EXPECT_EQ(general.fill().entries.at(0).label_id, kStrLabelModem);
}

TEST(NetworkKinds, DetachKeepsTheChosenKindAndThePlace) {
  plclink::OpenRecord record{};
  record.port_kind = 1;
  NetworkTypeBox box(record, kind_bit(0) | kind_bit(6));
  const BoxFill fill = box.fill();
  box.detach(fill, 1, WindowPlace{30, 40});
  EXPECT_EQ(box.current_kind(), 6);
  EXPECT_FALSE(box.kind_unchanged());
  ASSERT_TRUE(box.saved_place());
  EXPECT_EQ(box.saved_place()->x, 30);
  box.detach(fill, -1, std::nullopt);  // nothing selected: the kind stays
  EXPECT_EQ(box.current_kind(), 6);
  EXPECT_EQ(box.saved_place()->y, 40);
}

TEST(ExportConversion, KindListsBecomeMasks) {
  const std::int16_t all[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const std::int16_t some[5] = {0, 1, 0, 0, 1};
  const std::int16_t none[3] = {0, 0, 0};
  const std::int16_t only_ethernet[5] = {0, 0, 0, 0, 1};
  struct Row {
    const std::int16_t* kinds;
    int count;
    bool without_ethernet;
    KindMask mask;
  };
  const Row rows[] = {
      {nullptr, 5, false, 0x0001},  // no list: kind 0
      {all, 20, false, 0x1FFFF},    // at most 17 kinds
      {all, 20, true, 0x1FF6F},     // CreateQorParamSetDlg: not 4 and 7
      {some, 5, false, 0x0012},
      {some, 5, true, 0x0002},
      {some, 2, false, 0x0002},     // only the counted entries
      {none, 3, false, 0x0001},     // nothing allowed: kind 0
      {all, -1, false, 0x0001},     // a negative count counts none
      {only_ethernet, 5, true, 0x0001},  // Ethernet removed leaves nothing: kind 0
  };
  for (const Row& r : rows) {
    EXPECT_EQ(mask_from_kind_list(r.kinds, r.count, r.without_ethernet), r.mask)
        << "count " << r.count << " without Ethernet " << r.without_ethernet;
  }
}

TEST(ExportConversion, HelpContextsAndFlags) {
  const auto one = contexts_from_one(77);
  EXPECT_EQ(one[0], 77);
  EXPECT_EQ(one[1], 77);
  EXPECT_EQ(one[2], 0);
  const std::int32_t list[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const auto three = contexts_from_list(list, 3);
  EXPECT_EQ(three[2], 3);
  EXPECT_EQ(three[3], 0);
  EXPECT_EQ(contexts_from_list(list, 40)[16], 17);
  EXPECT_EQ(contexts_from_list(nullptr, 5)[0], 0);

  EXPECT_EQ(flags_from(1, 0, false), kParamWrite);
  EXPECT_EQ(flags_from(0, 1, true), kParamTest | kParamOwnRecord);
  EXPECT_EQ(flags_from(2, 3, true), kParamWrite | kParamTest | kParamOwnRecord);
  EXPECT_EQ(flags_from(0, 0, false), 0u);
}

}  // namespace
