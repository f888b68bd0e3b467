// plccmd's memory-card transfers against the simulated card, through the
// manager program on a pseudo-terminal and PC files in a folder of the
// test's own: files written and read back (even and odd lengths, words
// split between answer parts, to the end of the file), the card's byte
// image and extended memory, card statuses, a cancel that cleans the card
// up, and a refused transaction lock that leaves no PC file open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/file_codes.h"
#include "plccmd/plccmd.h"
#include "plclink/codes.h"
#include "plclink/plclink.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace plclink;
using e2e_test::EndToEndTest;

constexpr std::int16_t kLineStation = 0;  // "EE": station 1 of the simulator
constexpr int kSimStation = 1;
constexpr int kCardNoFileResult = kCardStatusBase - plcsim::kCardNoFile;

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether this process holds a descriptor open on `path`.
bool file_open_in_process(const fs::path& path) {
  std::error_code error;
  const fs::path wanted = fs::weakly_canonical(path, error);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
    if (fs::read_symlink(fd.path(), error) == wanted) return true;
  }
  return false;
}

class MemoryCardTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    dir_ = testsupport::make_temp_dir("card");
  }

  plcsim::MemoryCard card() { return sim_.model().memory_card(kSimStation); }
  std::vector<std::uint8_t> card_file(const char* name) {
    const auto c = card();
    const auto file = c.files.find(plcsim::card_file_name(name));
    return file == c.files.end() ? std::vector<std::uint8_t>{} : file->second.data;
  }
  bool card_has(const char* name) { return card().files.count(plcsim::card_file_name(name)) != 0; }
  std::size_t requests_with(std::string_view text) {
    std::size_t n = 0;
    for (const auto& r : requests()) n += r.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  fs::path dir_;
};

TEST_F(MemoryCardTest, FilesWrittenFromPcFilesReadBackTheSame) {
  struct Row {
    const char* name;
    std::size_t size;
  };
  // 38 bytes are one part; 1 and 41 are odd; 12001 bytes cross the
  // staging buffers of both directions and come back in parts whose
  // words are split between two parts.
  for (const Row& r : std::vector<Row>{{"one part", 38}, {"one byte", 1}, {"odd", 41},
                                       {"many parts", 12001}}) {
    SCOPED_TRACE(r.name);
    const auto bytes = pattern(r.size, static_cast<unsigned>(r.size));
    write_file(dir_ / "out.bin", bytes);
    ASSERT_EQ(QorIC02File(&record_, kLineStation, "DATA.BIN", (dir_ / "out.bin").c_str()), 0);
    auto even = bytes;
    if (even.size() % 2 != 0) even.push_back(0);  // announced one byte longer, its high byte 0
    EXPECT_EQ(card_file("DATA.BIN"), even);

    ASSERT_EQ(QorIC01File(&record_, kLineStation, 0, 0xFFFFFF, "DATA.BIN",
                          (dir_ / "whole.bin").c_str()),
              0);
    EXPECT_EQ(read_file(dir_ / "whole.bin"), even) << "to the end of the file";
    ASSERT_EQ(QorIC01File(&record_, kLineStation, 0, static_cast<std::int32_t>(r.size - 1),
                          "DATA.BIN", (dir_ / "range.bin").c_str()),
              0);
    EXPECT_EQ(read_file(dir_ / "range.bin"), bytes) << "the range's bytes";
  }
  EXPECT_FALSE(card_has("DUMI.A")) << "the scratch files go with the last part";

  // A word split between two answer parts is read whole into words too.
  std::vector<std::uint16_t> words(6001, 0);
  std::int32_t count = 0;
  ASSERT_EQ(QorIC01(&record_, kLineStation, 2, 0xFFFFFF, "DATA.BIN", &count, words.data()), 0);
  ASSERT_EQ(count, 6000);
  const auto bytes = card_file("DATA.BIN");
  for (std::size_t i = 0; i < 6000; ++i) {
    ASSERT_EQ(words[i], bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8) << "word " << i;
  }

  // An empty PC file sends nothing.
  const std::size_t before = requests().size();
  write_file(dir_ / "empty.bin", {});
  EXPECT_EQ(QorIC02File(&record_, kLineStation, "E.BIN", (dir_ / "empty.bin").c_str()), 0);
  EXPECT_EQ(requests().size(), before);
  EXPECT_EQ(QorIC02File(&record_, kLineStation, "E.BIN", (dir_ / "none.bin").c_str()),
            plccmd::kErrFileOpen);
}

TEST_F(MemoryCardTest, WordsUpdatesImageAndExtendedMemory) {
  const std::vector<std::uint16_t> words = {0x1234, 0xABCD, 0x0001};
  ASSERT_EQ(QorIC02(&record_, kLineStation, "W.BIN", 6, words.data()), 0);
  EXPECT_EQ(card_file("W.BIN"), (std::vector<std::uint8_t>{0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00}));
  EXPECT_EQ(requests().back().substr(0, 8), "%EE#IC02");
  EXPECT_NE(requests().back().find("000006" "1234ABCD0001"), std::string::npos)
      << "words go high byte first";

  const std::vector<std::uint16_t> update = {0xEEEE};
  ASSERT_EQ(QorIC10(&record_, kLineStation, "W.BIN", 2, 1, update.data()), 0);
  EXPECT_EQ(card_file("W.BIN"), (std::vector<std::uint8_t>{0x34, 0x12, 0xEE, 0xEE, 0x01, 0x00}));
  write_file(dir_ / "update.bin", {0x55, 0x66, 0x77});
  ASSERT_EQ(QorIC10File(&record_, kLineStation, "W.BIN", 4, (dir_ / "update.bin").c_str()), 0);
  EXPECT_EQ(card_file("W.BIN"), (std::vector<std::uint8_t>{0x34, 0x12, 0xEE, 0xEE, 0x55, 0x66}))
      << "an odd last byte is not written";

  // The byte image: five bytes of a PC file make two words at 0x100.
  write_file(dir_ / "image.bin", {1, 2, 3, 4, 5});
  ASSERT_EQ(QorIC0DFile(&record_, kLineStation, 0x100, (dir_ / "image.bin").c_str()), 0);
  EXPECT_NE(requests().back().find("#IC0D000100000103"), std::string::npos);
  const auto big = pattern(300, 3);
  std::vector<std::uint16_t> big_words(150);
  std::memcpy(big_words.data(), big.data(), big.size());
  ASSERT_EQ(QorIC0D(&record_, kLineStation, 0x200, 150, big_words.data()), 0);
  ASSERT_EQ(QorIC0FFile(&record_, kLineStation, 0x100, 0x103, (dir_ / "back.bin").c_str()), 0);
  EXPECT_EQ(read_file(dir_ / "back.bin"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  std::vector<std::uint16_t> back(150);
  std::int32_t count = 0;
  ASSERT_EQ(QorIC0F(&record_, kLineStation, 0x200, 0x200 + 299, &count, back.data()), 0);
  EXPECT_EQ(count, 150);
  EXPECT_EQ(back, big_words);

  // The extended memory, in normal and long frames.
  std::vector<std::uint16_t> ext(60);
  for (std::size_t i = 0; i < ext.size(); ++i) ext[i] = static_cast<std::uint16_t>(0x1111 * (i % 15 + 1));
  ASSERT_EQ(QorIC09New(&record_, kLineStation, 0x40, 60, ext.data(), 1), 0);
  EXPECT_EQ(card().extended.at(0x40 + 59), ext[59]);
  std::vector<std::uint16_t> ext_back(60);
  ASSERT_EQ(QorIC0ANew(&record_, kLineStation, 0x40, 60, ext_back.data(), 1), 0);
  EXPECT_EQ(ext_back, ext);
  EXPECT_EQ(QorIC0ANew(&record_, kLineStation, 0, -1, ext_back.data(), 1), kErrReversedRange);
}

TEST_F(MemoryCardTest, CardStatusesComeBackAsTheirCodes) {
  std::vector<std::uint16_t> words(4);
  std::int32_t count = 0;
  EXPECT_EQ(QorIC01(&record_, kLineStation, 0, 3, "NONE.BIN", &count, words.data()),
            kCardNoFileResult);
  EXPECT_EQ(kCardNoFileResult, -10332);
  EXPECT_EQ(QorIC01File(&record_, kLineStation, 0, 3, "NONE.BIN", (dir_ / "n.bin").c_str()),
            kCardNoFileResult);
  EXPECT_EQ(QorIC10(&record_, kLineStation, "NONE.BIN", 0, 1, words.data()), kCardNoFileResult);

  auto c = card();
  c.statuses["IC02"] = plcsim::kCardAccessDenied;
  sim_.model().set_memory_card(kSimStation, c);
  const std::vector<std::uint16_t> many(100, 0x4242);
  EXPECT_EQ(QorIC02(&record_, kLineStation, "LOCKED.BIN", 200, many.data()),
            kCardStatusBase - plcsim::kCardAccessDenied);
  EXPECT_FALSE(card_has("DUMI.A")) << "the card drops its scratch files at the last part";
}

// The user cancels as soon as the window first looks for input, after the
// first part.
class CancelFirst final : public plccmd::ProgressUi {
 public:
  plccmd::WindowId dialog_parent(plccmd::WindowId) override { return 0; }
  plccmd::WindowId window_owner(plccmd::WindowId, plccmd::WindowId) override { return 0; }
  bool is_enabled(plccmd::WindowId) override { return true; }
  void set_enabled(plccmd::WindowId, bool) override {}
  std::unique_ptr<plccmd::ProgressView> create_view(plccmd::WindowId) override {
    return std::make_unique<View>();
  }

 private:
  class View final : public plccmd::ProgressView {
   public:
    void show(const plccmd::ProgressFields&) override {}
    bool pump() override { return ++pumps_ == 1; }

   private:
    int pumps_ = 0;
  };
};

TEST_F(MemoryCardTest, CancelAfterTheFirstPartCleansTheCardUp) {
  // A file the cancelled write replaces, and its scratch files, which the
  // card makes at the first part and keeps when the write is abandoned.
  auto c = card();
  c.files[plcsim::card_file_name("PROG.DAT")].data = {1, 2};
  sim_.model().set_memory_card(kSimStation, c);
  write_file(dir_ / "prog.bin", pattern(400, 1));

  CancelFirst ui;
  plccmd::set_progress_ui(&ui);
  const int result =
      QorIC02File(&record_, kLineStation, "PROG.DAT", (dir_ / "prog.bin").c_str());
  plccmd::set_progress_ui(nullptr);
  EXPECT_EQ(result, kErrCancelled);
  EXPECT_EQ(frames_received("IC02").size(), 1u) << "only the first part went out";
  EXPECT_EQ(requests_with("#RC"), 1u) << "one QorAbort";
  EXPECT_EQ(frames_received("IC04").size(), 17u) << "the file and DUMI.A to DUMI.P";
  EXPECT_FALSE(card_has("PROG.DAT"));
  for (int i = 0; i < plcsim::kCardScratchFiles; ++i) {
    EXPECT_EQ(card().files.count(plcsim::card_scratch_name(i)), 0u) << i;
  }
}

TEST_F(MemoryCardTest, RefusedTransactionLockLeavesNoPcFileOpen) {
  OpenRecord other{};
  ASSERT_EQ(QorFileOpen(&other, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &other), 0);
  ASSERT_EQ(QorInterSetEvent(&other), 0);
  record_.flags |= kOpenFlagLockTimeout;  // the wait for the lock ends

  write_file(dir_ / "source.bin", pattern(400, 2));
  EXPECT_EQ(QorIC02File(&record_, kLineStation, "A.BIN", (dir_ / "source.bin").c_str()),
            kErrLockTimeout);
  EXPECT_FALSE(file_open_in_process(dir_ / "source.bin"));
  EXPECT_EQ(QorIC0DFile(&record_, kLineStation, 0, (dir_ / "source.bin").c_str()),
            kErrLockTimeout);
  EXPECT_FALSE(file_open_in_process(dir_ / "source.bin"));
  EXPECT_EQ(QorIC0FFile(&record_, kLineStation, 0, 199, (dir_ / "target.bin").c_str()),
            kErrLockTimeout);
  EXPECT_FALSE(file_open_in_process(dir_ / "target.bin"));
  EXPECT_TRUE(requests().empty()) << "nothing reached the line";

  QorInterEventSignal(&other);
  EXPECT_EQ(QorClose(&other), 0);
}

}  // namespace
