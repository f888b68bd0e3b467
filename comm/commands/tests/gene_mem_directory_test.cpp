// The general-memory store's directory as pure functions: its bytes, its
// check, and where items go as the store fills, empties and replaces them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gene_mem/gene_mem_directory.h"
#include "plccmd/file_codes.h"
#include "plclink/codes.h"

namespace {

using namespace plccmd;

constexpr std::int32_t k64K = 64 * 1024;

GeneMemFacts facts(std::int32_t area = k64K) { return {0x1234, area, 0x00AB}; }

platform::LocalTime march_5_2009() {
  platform::LocalTime time;
  time.year = 2009;
  time.month = 3;
  time.day = 5;
  time.hour = 14;
  time.minute = 7;
  time.second = 30;
  return time;
}

GeneMemName name_of(const char* text) { return *gene_mem_name(text); }

TEST(GeneMemDirectory, BytesAreTheStoredLayout) {
  GeneMemDirectory directory = build_gene_mem_directory(facts(), march_5_2009());
  const auto bytes = gene_mem_bytes(directory);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 12);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{0xAA, 0x55, 0x34, 0x12, 0x00, 0x01, 0x00, 0x00, 0x01,
                                             0x00, 0xAB, 0x00}));
  const std::vector<std::uint8_t> date(bytes.begin() + 64, bytes.begin() + 70);
  EXPECT_EQ(date, (std::vector<std::uint8_t>{0x09, 0x03, 0x05, 0x14, 0x07, 0x30}));
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    all ^= static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
  }
  EXPECT_EQ(all, 0) << "the check word makes the XOR of all 256 words 0";
  for (std::size_t i = 80; i < 510; ++i) {
    if (i < 64 || i >= 70) {
      ASSERT_EQ(bytes[i], 0) << "offset " << i;
    }
  }
  EXPECT_EQ(check_gene_mem_directory(gene_mem_directory_from(bytes)), 0);
}

TEST(GeneMemDirectory, OnlyAValidMarkAndCheckWordPass) {
  struct Case {
    std::string name;
    void (*spoil)(GeneMemDirectory&);
    int result;
  };
  const std::vector<Case> cases = {
      {"as built", [](GeneMemDirectory&) {}, 0},
      {"an update in progress, check word right",
       [](GeneMemDirectory& d) {
         d.state = kGeneMemUpdating;
         seal_gene_mem_directory(d);
       },
       kErrStoreDirectory},
      {"another mark", [](GeneMemDirectory& d) {
         d.state = 0x1234;
         seal_gene_mem_directory(d);
       },
       kErrStoreDirectory},
      {"a wrong check word", [](GeneMemDirectory& d) { d.entries[3].last ^= 1; },
       kErrStoreDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneMemDirectory directory = build_gene_mem_directory(facts(), march_5_2009());
    c.spoil(directory);
    EXPECT_EQ(check_gene_mem_directory(directory), c.result);
  }
}

TEST(GeneMemDirectory, NamesAreOneToEightCharacters) {
  EXPECT_FALSE(gene_mem_name(""));
  EXPECT_FALSE(gene_mem_name("NINECHARS"));
  const auto eight = gene_mem_name("EIGHTCHR");
  ASSERT_TRUE(eight);
  EXPECT_EQ(std::string(eight->data(), 8), "EIGHTCHR");
  const auto short_name = gene_mem_name("ab");
  ASSERT_TRUE(short_name);
  EXPECT_EQ(std::string(short_name->data(), 8), std::string("ab\0\0\0\0\0\0", 8));
}

// One step of the store's life: store `size` bytes under a name (or delete
// it, size -1), then the result and the fragments every name holds.
struct Step {
  const char* name;
  std::int64_t size;
  int result;
  // The used entries afterwards: index, name, first, last.
  std::vector<std::tuple<int, std::string, std::int32_t, std::int32_t>> entries;
  std::int32_t area_end;
};

void apply(GeneMemDirectory& directory, const Step& step) {
  const GeneMemName name = name_of(step.name);
  if (step.size < 0) {
    free_gene_mem_entries(directory, gene_mem_item_entries(directory, name));
    return;
  }
  const GeneMemDirectory before = directory;
  GeneMemStorePlan plan = plan_gene_mem_store(directory, name, step.size);
  EXPECT_EQ(plan.result, step.result);
  if (plan.result != 0) {
    EXPECT_EQ(std::memcmp(&before, &directory, sizeof directory), 0);
    return;
  }
  // The store completed: the old item's entries go.
  free_gene_mem_entries(plan.directory, plan.old_entries);
  directory = plan.directory;
}

void expect_entries(const GeneMemDirectory& directory, const Step& step) {
  std::vector<std::tuple<int, std::string, std::int32_t, std::int32_t>> used;
  for (int i = 0; i < static_cast<int>(kGeneMemEntries); ++i) {
    const GeneMemEntry& e = directory.entries[i];
    if (entry_used(e)) used.emplace_back(i, std::string(e.name, strnlen(e.name, 8)), e.first, e.last);
  }
  EXPECT_EQ(used, step.entries);
  EXPECT_EQ(gene_mem_area_end(directory), step.area_end);
}

TEST(GeneMemDirectory, ItemsArePlacedFirstFit) {
  const std::vector<Step> steps = {
      {"A", 600, 0, {{0, "A", 512, 1111}}, 1112},
      {"B", 100, 0, {{0, "A", 512, 1111}, {1, "B", 1112, 1211}}, 1212},
      {"A", -1, 0, {{1, "B", 1112, 1211}}, 1212},
      // 700 bytes: the gap A left, then after B, in entries 0 and 2.
      {"C", 700, 0, {{0, "C", 512, 1111}, {1, "B", 1112, 1211}, {2, "C", 1212, 1311}}, 1312},
      // Replacing B with 50 bytes: beside the old B (after C's second
      // fragment), whose entry goes once the store is complete.
      {"B", 50, 0, {{0, "C", 512, 1111}, {2, "C", 1212, 1311}, {3, "B", 1312, 1361}}, 1362},
      // The whole data space but C: no room beside the old B, whose bytes
      // make room then.
      {"B", k64K - 512 - 700, 0,
       {{0, "C", 512, 1111}, {1, "B", 1112, 1211}, {2, "C", 1212, 1311}, {3, "B", 1312, k64K - 1}},
       k64K},
      {"D", 1, kErrStoreFull,
       {{0, "C", 512, 1111}, {1, "B", 1112, 1211}, {2, "C", 1212, 1311}, {3, "B", 1312, k64K - 1}},
       k64K},
  };
  GeneMemDirectory directory = build_gene_mem_directory(facts(), march_5_2009());
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.name) + " " + std::to_string(step.size));
    apply(directory, step);
    expect_entries(directory, step);
  }
}

TEST(GeneMemDirectory, EdgeCasesOfTheStore) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"an item of 0 bytes takes one entry and has no size",
       {{"E", 0, 0, {{0, "E", 512, 511}}, 512}}},
      {"an item of the whole data space",
       {{"ALL", k64K - 512, 0, {{0, "ALL", 512, k64K - 1}}, k64K},
        {"ONE", 1, kErrStoreFull, {{0, "ALL", 512, k64K - 1}}, k64K}}},
      {"a fragment at the top in a low slot: the end is the highest address + 1, not the "
       "last slot's",
       {{"A", 100, 0, {{0, "A", 512, 611}}, 612},
        {"B", 100, 0, {{0, "A", 512, 611}, {1, "B", 612, 711}}, 712},
        {"C", 100, 0, {{0, "A", 512, 611}, {1, "B", 612, 711}, {2, "C", 712, 811}}, 812},
        {"A", -1, 0, {{1, "B", 612, 711}, {2, "C", 712, 811}}, 812},
        {"B", -1, 0, {{2, "C", 712, 811}}, 812},
        {"D", 300, 0, {{0, "D", 512, 711}, {1, "D", 812, 911}, {2, "C", 712, 811}}, 912}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneMemDirectory directory = build_gene_mem_directory(facts(), march_5_2009());
    for (const Step& step : c.steps) {
      apply(directory, step);
      expect_entries(directory, step);
    }
  }
}

TEST(GeneMemDirectory, RunningOutOfEntriesLeavesTheDirectoryAsItWas) {
  GeneMemDirectory directory = build_gene_mem_directory(facts(), march_5_2009());
  // Sixteen two-byte items, then every other one deleted.
  for (int i = 0; i < 16; ++i) {
    const std::string name = "I" + std::to_string(i);
    GeneMemStorePlan plan = plan_gene_mem_store(directory, name_of(name.c_str()), 2);
    ASSERT_EQ(plan.result, 0);
    directory = plan.directory;
  }
  for (int i = 0; i < 16; i += 2) {
    const std::string name = "I" + std::to_string(i);
    free_gene_mem_entries(directory, gene_mem_item_entries(directory, name_of(name.c_str())));
  }
  // Eight entries free, 16 bytes in eight gaps of 2 and the rest at the
  // end: a new item of the whole free space needs nine fragments.
  const GeneMemDirectory before = directory;
  const std::int64_t free = gene_mem_free_bytes(directory);
  GeneMemStorePlan plan = plan_gene_mem_store(directory, name_of("BIG"), free);
  EXPECT_EQ(plan.result, kErrStoreNoEntry);
  EXPECT_EQ(std::memcmp(&before, &directory, sizeof directory), 0);
  // Eight fragments are fine.
  plan = plan_gene_mem_store(directory, name_of("BIG"), 16);
  EXPECT_EQ(plan.result, 0);
  EXPECT_EQ(plan.new_entries, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
  EXPECT_EQ(gene_mem_item_size(plan.directory, nullptr), 32);
}

}  // namespace
