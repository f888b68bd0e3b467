// The PLC's general-purpose memory, its file store and its comment area
// through the manager program to the simulator: every write read back,
// the store's directory bytes as the simulator holds them, the area ends
// the PLC was told, a cancel played by the progress interface and a store
// that fails on the line.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/file_codes.h"
#include "plccmd/gene_mem.h"
#include "plccmd/plccmd.h"
#include "plccmd/progress_ui.h"
#include "plclink/plclink.h"
#include "plcsim/simulator.h"
#include "platform/folders.h"
#include "testsupport/environment.h"

namespace {

using e2e_test::EndToEndTest;
using plcsim::StationMemory;

constexpr std::int16_t kStation = 1;
// The area size in KB, handed to the simulator as ext_long in SetUp. kAreaBytes puts the PLC's
// last byte at 4095, so a read up to 4096 reaches past it.
constexpr std::int32_t kAreaKb = 4;
constexpr std::int32_t kAreaBytes = kAreaKb * 1024;

// A progress interface that records each window's fields and the
// positions it showed, and presses Cancel when a window shows what
// `cancel_when` looks for.
class RecordingUi final : public plccmd::ProgressUi {
 public:
  // One record per progress view: the fields it showed last and its distinct positions in the
  // order shown.
  struct Window {
    plccmd::ProgressFields shown;
    std::vector<int> positions;
  };
  // Held by shared_ptr so that a View and the test share each record, and the record outlives the
  // view that filled it.
  std::vector<std::shared_ptr<Window>> windows;
  // Empty means never cancel. Otherwise it is asked on every pump with the fields the view showed
  // last.
  std::function<bool(const plccmd::ProgressFields&)> cancel_when;

  // The window hooks answer neutrally: no parent, no owner, every window enabled, and enabling
  // does nothing.
  plccmd::WindowId dialog_parent(plccmd::WindowId) override { return 0; }
  plccmd::WindowId window_owner(plccmd::WindowId, plccmd::WindowId) override { return 0; }
  bool is_enabled(plccmd::WindowId) override { return true; }
  void set_enabled(plccmd::WindowId, bool) override {}
  // Each view gets a fresh record appended, so windows holds one entry per view the manager
  // opened, in opening order.
  std::unique_ptr<plccmd::ProgressView> create_view(plccmd::WindowId) override {
    windows.push_back(std::make_shared<Window>());
    return std::make_unique<View>(*this, windows.back());
  }

 private:
  class View final : public plccmd::ProgressView {
   public:
    View(RecordingUi& ui, std::shared_ptr<Window> window) : ui_(ui), window_(std::move(window)) {}
    // Keeps only the latest fields, but appends a position only when it differs from the last one
    // kept. Shows at 0, 0, 512, 512 and 1024 record {0, 512, 1024}.
    void show(const plccmd::ProgressFields& fields) override {
      window_->shown = fields;
      if (window_->positions.empty() || window_->positions.back() != fields.position) {
        window_->positions.push_back(fields.position);
      }
    }
    // Returning true presses Cancel. The decision rests on this view's last shown fields, so it
    // follows the most recent show before the pump.
    bool pump() override { return ui_.cancel_when && ui_.cancel_when(window_->shown); }

   private:
    RecordingUi& ui_;
    std::shared_ptr<Window> window_;
  };
};

// Byte i is (i * 7 + seed) mod 256; seed 3 gives 3, 10, 17 and so on. Different seeds give
// different contents, so items that are swapped or misplaced do not compare equal.
std::vector<std::uint8_t> pattern(std::size_t count, int seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  }
  return bytes;
}

class GeneralMemoryE2eTest : public EndToEndTest {
 protected:
  // Gives station 1 a status with the extended model code and a 4 KB area. The store calls rely on
  // ext_byte1 for support, as the test that clears it shows. The progress interface is set last,
  // so every window the manager opens records into ui_.
  void SetUp() override {
    EndToEndTest::SetUp();
    plcsim::StationStatus status = sim_.model().status(kStation);
    status.model_code = e2e_test::kModelWithExtendedStatus;
    status.ext_byte1 = 0x04;
    status.ext_byte2 = 0x5C;
    status.ext_long = kAreaKb;
    sim_.model().set_status(kStation, status);
    plccmd::set_progress_ui(&ui_);
  }
  // The progress interface is unset before the base teardown, so the manager is left with no
  // pointer to ui_, which dies with the fixture.
  void TearDown() override {
    plccmd::set_progress_ui(nullptr);
    EndToEndTest::TearDown();
  }

  // Bytes first..last as the simulator holds them.
  std::vector<std::uint8_t> simulator_bytes(std::uint32_t first, std::uint32_t last) {
    const StationMemory memory = sim_.model().memory(kStation);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t at = first; at <= last; ++at) {
      const auto it = memory.general_memory.find(at);
      bytes.push_back(it == memory.general_memory.end() ? 0 : it->second);
    }
    return bytes;
  }

  // Asks for the item's size first and reads into a buffer of exactly that size. A failed size
  // query leaves a negative size, which gives an empty buffer while the EXPECT reports the
  // failure.
  std::vector<std::uint8_t> read_item(const char* name) {
    std::int32_t size = -1;
    EXPECT_EQ(QorGetGeneMemDataSize(&record_, kStation, name, &size), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    EXPECT_EQ(QorReadGeneMemMemory(&record_, kStation, name, bytes.data()), 0);
    return bytes;
  }

  // Assembles four bytes little-endian. The top byte is widened to unsigned before the shift by
  // 24, so the shift does not run into an int's sign bit.
  static std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  }

  // The used entries of the directory in the simulator: name, first, last.
  std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> entries() {
    // The directory occupies the first 512 bytes. Sixteen 16-byte entries start at offset 80, so
    // entry 1 begins at 96. Each entry holds an 8-byte name, then its first and last addresses as
    // little-endian longs.
    const auto bytes = simulator_bytes(0, 511);
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> used;
    for (std::size_t i = 0; i < 16; ++i) {
      const std::size_t at = 80 + 16 * i;
      // A zero first name byte marks a free entry, which is skipped.
      if (bytes[at] == 0) continue;
      // The name is cut at its first NUL; a full 8-byte name with no NUL is kept whole.
      std::string name(reinterpret_cast<const char*>(&bytes[at]), 8);
      name.resize(std::strlen(name.c_str()));
      used.emplace_back(name, le32(bytes, at + 8), le32(bytes, at + 12));
    }
    return used;
  }

  // The area ends the PLC was told, in the order they were sent.
  std::vector<std::uint32_t> area_ends() { return sim_.model().memory(kStation).general_area_ends; }

  RecordingUi ui_;
};

TEST_F(GeneralMemoryE2eTest, BytesWrittenReadBackFromBufferAndFile) {
  const auto data = pattern(100, 3);
  // Writes 100 bytes at 0x20. The read takes an inclusive range, 0x20 to 0x83, and reports the
  // count it received.
  ASSERT_EQ(Qor3B(&record_, kStation, 0x20, 100, data.data()), 0);
  EXPECT_EQ(simulator_bytes(0x20, 0x20 + 99), data);
  std::vector<std::uint8_t> back(100);
  std::int32_t received = -1;
  ASSERT_EQ(Qor3A(&record_, kStation, 0x20, 0x20 + 99, &received, back.data()), 0);
  EXPECT_EQ(received, 100);
  EXPECT_EQ(back, data);

  const auto dir = testsupport::make_temp_dir("general_e2e");
  const auto source = (dir / "source.bin").string();
  const auto file_data = pattern(150, 11);
  {
    std::ofstream out(source, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file_data.data()), 150);
  }
  std::int32_t written = -1;
  // The file write reports the number of bytes it took from the file: all 150.
  ASSERT_EQ(Qor3BFile(&record_, kStation, 0x400, &written, source.c_str()), 0);
  EXPECT_EQ(written, 150);
  const auto target = (dir / "target.bin").string();
  ASSERT_EQ(Qor3AFile(&record_, kStation, 0x400, 0x400 + 149, &received, target.c_str()), 0);
  EXPECT_EQ(received, 150);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}), file_data);

  // Past the end of the 4 KB: the PLC's refusal.
  EXPECT_EQ(Qor3A(&record_, kStation, kAreaBytes - 2, kAreaBytes, &received, back.data()), -61);
}

TEST_F(GeneralMemoryE2eTest, CommentRecordsAndDirectoryReadBack) {
  std::string wire;
  // Nine 12-character records, COMMENT10000 to COMMENT10008, make 108 bytes.
  for (int i = 0; i < 9; ++i) wire += "COMMENT" + std::to_string(10000 + i).substr(0, 5);
  ASSERT_EQ(wire.size(), 108u);
  const std::string area(wire.rbegin(), wire.rend());
  // The calls take a pointer to the buffer's last byte and walk it backward. Passing the reversed
  // text's end therefore sends wire in order, and the read fills back so that it equals area.
  ASSERT_EQ(Qor27C(&record_, kStation, 108, area.data() + 107), 0);
  EXPECT_EQ(sim_.model().memory(kStation).comment_records, wire);
  std::string back(108, '.');
  std::uint16_t length = 0;
  ASSERT_EQ(Qor23C(&record_, kStation, &length, back.data() + 107), 0);
  EXPECT_EQ(length, 108);
  EXPECT_EQ(back, area);

  const auto bytes = pattern(60, 5);
  const std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
  ASSERT_EQ(Qor27D(&record_, kStation, 60, reversed.data() + 59), 0);
  EXPECT_EQ(sim_.model().memory(kStation).comment_directory, bytes);
  std::vector<std::uint8_t> directory(60);
  ASSERT_EQ(Qor23D(&record_, kStation, &length, directory.data() + 59), 0);
  EXPECT_EQ(length, 60);
  EXPECT_EQ(directory, reversed);
  // With no length and no buffer to fill, the directory read still ends 0.
  EXPECT_EQ(Qor23D(&record_, kStation, nullptr, nullptr), 0);
}

// A format writes a fresh 512-byte directory; its first 12 bytes are checked as listed. Its 16-bit
// little-endian words XOR to zero, so it carries a check word that cancels the rest.
TEST_F(GeneralMemoryE2eTest, StoreKeepsItsItemsAndItsDirectoryInThePlc) {
  ASSERT_EQ(QorInitGeneMem(&record_, kStation), 0);
  const auto fresh = simulator_bytes(0, 511);
  EXPECT_EQ(std::vector<std::uint8_t>(fresh.begin(), fresh.begin() + 12),
            (std::vector<std::uint8_t>{0xAA, 0x55, e2e_test::kModelWithExtendedStatus, 0x00, 0x00,
                                       0x01, 0x00, 0x10, 0x00, 0x00, 0x5C, 0x00}));
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < 512; i += 2) all ^= static_cast<std::uint16_t>(fresh[i] | fresh[i + 1] << 8);
  EXPECT_EQ(all, 0);
  EXPECT_TRUE(area_ends().empty()) << "a format sends no area end";

  const auto alpha = pattern(600, 1);
  // The data start right after the directory. ALPHA takes 600 bytes at 512..1111 and BETA 100
  // bytes at 1112..1211.
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "ALPHA", alpha.data(), 600), 0);
  const auto dir = testsupport::make_temp_dir("gene_mem_e2e");
  const auto beta_file = (dir / "beta.bin").string();
  const auto beta = pattern(100, 2);
  {
    std::ofstream out(beta_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(beta.data()), 100);
  }
  ASSERT_EQ(QorWriteGeneMemFile(&record_, kStation, "BETA", beta_file.c_str()), 0);
  using Entries = std::vector<std::tuple<std::string, std::int32_t, std::int32_t>>;
  EXPECT_EQ(entries(), (Entries{{"ALPHA", 512, 1111}, {"BETA", 1112, 1211}}));
  EXPECT_EQ(simulator_bytes(512, 1111), alpha);
  EXPECT_EQ(read_item("ALPHA"), alpha);
  const auto beta_back = (dir / "beta_back.bin").string();
  ASSERT_EQ(QorReadGeneMemFile(&record_, kStation, "BETA", beta_back.c_str()), 0);
  std::ifstream in(beta_back, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}), beta);

  ASSERT_EQ(QorDeleteGeneMem(&record_, kStation, "ALPHA"), 0);
  const auto gamma = pattern(700, 9);
  // GAMMA's 700 bytes first fill ALPHA's freed 600 bytes (512..1111). The last 100 go into a
  // further entry at 1212..1311, so one item can span several entries.
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "GAMMA", gamma.data(), 700), 0);
  EXPECT_EQ(entries(), (Entries{{"GAMMA", 512, 1111}, {"BETA", 1112, 1211}, {"GAMMA", 1212, 1311}}));
  EXPECT_EQ(read_item("GAMMA"), gamma);
  std::int32_t size = -1;
  // With a null name the size is the total of all items: 700 + 100 = 800.
  ASSERT_EQ(QorGetGeneMemDataSize(&record_, kStation, nullptr, &size), 0);
  EXPECT_EQ(size, 800);
  // A null buffer is refused as a bad argument. Given a buffer, the deleted ALPHA is reported as a
  // missing item.
  EXPECT_EQ(QorReadGeneMemMemory(&record_, kStation, "ALPHA", nullptr), plclink::kErrBadArgument);
  std::uint8_t none[1];
  EXPECT_EQ(QorReadGeneMemMemory(&record_, kStation, "ALPHA", none), plccmd::kErrStoreNoItem);

  // Packing puts the items one after another in the order of their first
  // entries.
  ASSERT_EQ(QorDefragmentGeneMem(&record_, kStation), 0);
  // Packing leaves GAMMA whole at 512..1211 and moves BETA to 1212..1311.
  EXPECT_EQ(entries(), (Entries{{"GAMMA", 512, 1211}, {"BETA", 1212, 1311}}));
  EXPECT_EQ(read_item("GAMMA"), gamma);
  EXPECT_EQ(read_item("BETA"), beta);
  // The ends told during the pack, in sending order. Each is one past a last byte of the layouts
  // above, e.g. 1112 after 1111.
  EXPECT_EQ(area_ends(), (std::vector<std::uint32_t>{1112, 1212, 1212, 1312, 1212, 1312, 1312}));
  // 4160 = 1600 for reading and writing back the 800 item bytes, plus 512 for the directory and
  // 1024 for each of the two names. The pack offers no Cancel.
  EXPECT_TRUE(std::any_of(ui_.windows.begin(), ui_.windows.end(), [](const auto& window) {
    return window->shown.high == 2 * 800 + 512 + 2 * 1024 && !window->shown.cancel_shown;
  })) << "the pack's window counts both ways of every byte, a directory and two a name";

  // Counts the requests so far. An empty name and a nine-character name, which the 8-byte field
  // cannot hold, are refused without any frame.
  const std::size_t sent = requests().size();
  EXPECT_EQ(QorWriteGeneMemMemory(&record_, kStation, "", gamma.data(), 1), plclink::kErrBadArgument);
  EXPECT_EQ(QorWriteGeneMemMemory(&record_, kStation, "NINECHARS", gamma.data(), 1),
            plclink::kErrBadArgument);
  EXPECT_EQ(QorDeleteGeneMem(&record_, kStation, "NINECHARS"), plclink::kErrBadArgument);
  EXPECT_EQ(requests().size(), sent) << "a name the field cannot hold sends nothing";
}

TEST_F(GeneralMemoryE2eTest, AStoreThatFailsKeepsTheOldItem) {
  struct Case {
    std::string name;
    bool cancel;        // in the store's own window, once its data are on the way
    const char* fault;  // on the line
    int result;
  };
  // The station takes long frames: the marking write is one frame, the
  // data three (1000, 1000, 500 bytes).
  const std::vector<Case> cases = {
      {"cancelled in its data", true, nullptr, plclink::kErrCancelled},
      {"refused on the line", false, "error=41 command=3B skip=1", -41},
  };
  const auto old_item = pattern(300, 4);
  constexpr std::int32_t kReplacement = 2500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a formatted store holding the 300-byte KEEP at 512..811, then tries to
    // replace it with 2500 bytes.
    ASSERT_EQ(QorInitGeneMem(&record_, kStation), 0);
    ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "KEEP", old_item.data(), 300), 0);
    const auto replacement = pattern(kReplacement, 8);
    if (c.cancel) {
      // Picks the store's own window by its high of 2500 + 1024, and presses Cancel once its
      // position passes 512.
      ui_.cancel_when = [](const plccmd::ProgressFields& shown) {
        return shown.high == kReplacement + 1024 && shown.position > 512;
      };
    }
    // The fault text lets one 3B frame through and refuses the next with error 41.
    if (c.fault != nullptr) ASSERT_TRUE(sim_.faults().add_text(c.fault).ok());
    EXPECT_EQ(QorWriteGeneMemMemory(&record_, kStation, "KEEP", replacement.data(), kReplacement),
              c.result);
    // Cleared before the read-back, so the check itself is not cancelled.
    ui_.cancel_when = nullptr;
    EXPECT_EQ(read_item("KEEP"), old_item);
    using Entries = std::vector<std::tuple<std::string, std::int32_t, std::int32_t>>;
    // The failed store left the directory with KEEP's single old entry.
    EXPECT_EQ(entries(), (Entries{{"KEEP", 512, 811}}));
  }
}

TEST_F(GeneralMemoryE2eTest, ReadCancelledInItsWindowEndsThePlcsAnswer) {
  // Cancels at the first progress past 0, so the read stops partway. The last request carries #RC
  // to end the PLC's answer. The full read that follows shows the line is usable again.
  ui_.cancel_when = [](const plccmd::ProgressFields& shown) { return shown.position > 0; };
  std::vector<std::uint8_t> back(1000);
  std::int32_t received = -1;
  EXPECT_EQ(Qor3A(&record_, kStation, 0, 999, &received, back.data()), plclink::kErrCancelled);
  EXPECT_GT(received, 0);
  EXPECT_LT(received, 1000);
  const auto sent = requests();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_NE(sent.back().find("#RC"), std::string::npos) << "the answer is ended";
  ui_.cancel_when = nullptr;
  EXPECT_EQ(Qor3A(&record_, kStation, 0, 999, &received, back.data()), 0);
  EXPECT_EQ(received, 1000);
}

TEST_F(GeneralMemoryE2eTest, APlcWithoutTheAreaOrWithABadDirectory) {
  // A directory left marked by a store that never ended.
  ASSERT_EQ(QorInitGeneMem(&record_, kStation), 0);
  // Marks the directory with bytes 01 00 at its start. Until a store rebuilds the directory, the
  // size, read and delete calls report it as bad.
  sim_.model().edit_memory(kStation, [](StationMemory& memory) {
    memory.general_memory[0] = 0x01;
    memory.general_memory[1] = 0x00;
  });
  std::int32_t size = -1;
  std::uint8_t byte = 0;
  EXPECT_EQ(QorGetGeneMemDataSize(&record_, kStation, nullptr, &size), plccmd::kErrStoreDirectory);
  EXPECT_EQ(QorReadGeneMemMemory(&record_, kStation, "A", &byte), plccmd::kErrStoreDirectory);
  EXPECT_EQ(QorDeleteGeneMem(&record_, kStation, "A"), plccmd::kErrStoreDirectory);
  // A store builds a fresh directory in its place.
  const auto item = pattern(40, 6);
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "A", item.data(), 40), 0);
  EXPECT_EQ(read_item("A"), item);

  // Clearing ext_byte1 makes format, store and pack report the store missing. The size call makes
  // no such check and gets the PLC's refusal, -42.
  plcsim::StationStatus status = sim_.model().status(kStation);
  status.ext_byte1 = 0;
  sim_.model().set_status(kStation, status);
  EXPECT_EQ(QorInitGeneMem(&record_, kStation), plccmd::kErrStoreMissing);
  EXPECT_EQ(QorWriteGeneMemMemory(&record_, kStation, "A", item.data(), 40),
            plccmd::kErrStoreMissing);
  EXPECT_EQ(QorDefragmentGeneMem(&record_, kStation), plccmd::kErrStoreMissing);
  EXPECT_EQ(QorGetGeneMemDataSize(&record_, kStation, "A", &size), -42)
      << "the size takes no support check: the PLC's refusal of the read";
}

TEST_F(GeneralMemoryE2eTest, APackThatFailsAfterEmptyingTheStoreKeepsTheItemsInFiles) {
  ASSERT_EQ(QorInitGeneMem(&record_, kStation), 0);
  const auto first = pattern(200, 1);
  const auto second = pattern(120, 2);
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "ONE", first.data(), 200), 0);
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "TWO", second.data(), 120), 0);
  // The fresh directory goes out; the first item's marking write is refused.
  ASSERT_TRUE(sim_.faults().add_text("error=41 command=3B skip=1").ok());
  // The pack empties the store first. When the first item's marking write is refused, the pack
  // returns -41 and leaves the items in a temp folder.
  EXPECT_EQ(QorDefragmentGeneMem(&record_, kStation), -41);

  std::vector<std::filesystem::path> folders;
  // Exactly one QORPACK- folder must exist, readable only by its owner. It holds one numbered file
  // per item, each readable and writable only by the owner.
  for (const auto& entry : std::filesystem::directory_iterator(platform::temp_dir())) {
    if (entry.path().filename().string().rfind("QORPACK-", 0) == 0) folders.push_back(entry.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(std::filesystem::status(folders[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  const auto read_file = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
  };
  EXPECT_EQ(read_file(folders[0] / "QOR01_4F4E45.bin"), first);
  EXPECT_EQ(read_file(folders[0] / "QOR02_54574F.bin"), second);
  EXPECT_EQ(std::filesystem::status(folders[0] / "QOR01_4F4E45.bin").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A pack that goes through leaves no folder behind.
  ASSERT_EQ(QorWriteGeneMemMemory(&record_, kStation, "ONE", first.data(), 200), 0);
  ASSERT_EQ(QorDefragmentGeneMem(&record_, kStation), 0);
  std::size_t after = 0;
  for (const auto& entry : std::filesystem::directory_iterator(platform::temp_dir())) {
    if (entry.path().filename().string().rfind("QORPACK-", 0) == 0) ++after;
  }
  EXPECT_EQ(after, 1u);
  EXPECT_EQ(read_item("ONE"), first);
}

TEST_F(GeneralMemoryE2eTest, APlcThatDoesNotKnowTheAreaEndIsNotAnError) {
  struct Case {
    const char* fault;
    int result;
  };
  // Refusing the area-end command 43 with error 42 counts as success, while error 41 comes back as
  // -41. One fault is added per case.
  const std::vector<Case> cases = {{"error=42 command=43", 0}, {"error=41 command=43", -41}};
  ASSERT_EQ(QorInitGeneMem(&record_, kStation), 0);
  const auto item = pattern(30, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(sim_.faults().add_text(c.fault).ok());
    EXPECT_EQ(QorWriteGeneMemMemory(&record_, kStation, "A", item.data(), 30), c.result);
    EXPECT_EQ(read_item("A"), item) << "the item is stored either way";
  }
}

}  // namespace
