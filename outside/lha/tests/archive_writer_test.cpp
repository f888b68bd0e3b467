// Archives as Debian's lhasa reads them: every file comes back byte for
// byte under its name, each stored the smaller way.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lh5_encoder.h"
#include "lha/archive_writer.h"
#include "platform/process.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// The tests call this lhasa binary directly; SetUp fails each fixture test when it is absent.
constexpr const char* kLha = "/usr/bin/lha";

// A fixed seed makes every run write the same bytes; the test expects this noise to stay stored.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// Ten words chosen with a fixed seed repeat often enough for lh5 to pack them smaller, and they
// bring CR LF line ends and non-ASCII bytes into the data.
std::string text_bytes(std::size_t size) {
  static const char* words[] = {"register ", "R0100 ", "contact ", "M0001 ", "value=", "1234\r\n",
                                "\x8f\x89\x8a\xfa ", "alarm ", "station 01 ", "timer\r\n"};
  std::mt19937 gen(7);
  std::string text;
  while (text.size() < size) text += words[gen() % 10];
  text.resize(size);
  return text;
}

// Bytes whose counts follow the Fibonacci numbers, in an order without
// repeats worth a match: their Huffman code would be longer than 16 bits.
std::string skewed_bytes() {
  // Builds 26 distinct byte values (1, 8, 15 … 176) with counts 1, 1, 2, 3, 5 … up to 121393,
  // 317810 bytes in all; the shuffle with seed 3 scatters them.
  std::vector<char> bytes;
  std::uint64_t a = 1, b = 1;
  for (int symbol = 0; symbol < 26; ++symbol) {
    bytes.insert(bytes.end(), a, static_cast<char>(symbol * 7 + 1));
    const std::uint64_t next = a + b;
    a = b;
    b = next;
  }
  std::mt19937 gen(3);
  std::shuffle(bytes.begin(), bytes.end(), gen);
  return std::string(bytes.begin(), bytes.end());
}

struct Extracted {
  int status = -1;
  fs::path folder;
};

// lhasa run in a folder of its own on the archive: "t" tests every CRC,
// "x" extracts.
int run_lha(const std::string& command, const fs::path& archive, const fs::path& folder) {
  platform::StartOptions options;
  options.working_dir = folder;
  // The output goes to a file beside the folder, for example top_/test.t.out, so it never lands
  // among the extracted files.
  options.output_file = folder.parent_path() / (folder.filename().string() + "." + command + ".out");
  auto process = platform::Process::start(kLha, {command, archive.string()}, options);
  if (!process) return -1;
  // -1 means lhasa did not start and -2 means wait gave no exit status; both differ from lhasa's
  // success code 0.
  return process->wait(60000).value_or(-2);
}

class LhaArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_FAIL makes a missing lhasa a failure rather than a skipped test.
    if (!fs::exists(kLha)) GTEST_FAIL() << "lhasa is not installed (Debian package lhasa)";
  }
  // Each test gets its own temporary folder, made when the fixture is built.
  fs::path top_ = testsupport::make_temp_dir("lha");
};

TEST_F(LhaArchive, LhasaExtractsEachFileByteForByte) {
  struct File {
    std::string name;
    std::string bytes;
    lha::Method method;
  };
  // The empty file, the one-byte file and the random bytes are expected to stay stored; the rest
  // must be packed with lh5 to fewer bytes than they hold.
  const std::vector<File> files = {
      {"empty.txt", "", lha::Method::stored},
      {"random.bin", random_bytes(70000, 1), lha::Method::stored},
      {"text.csv", text_bytes(300000), lha::Method::lh5},
      {"\x83\x66\x81\x5b\x83\x5e.csv", text_bytes(5000), lha::Method::lh5},  // a CP932 name
      {"one.txt", "x", lha::Method::stored},
      {"skewed.bin", skewed_bytes(), lha::Method::lh5},
      {"repeats.bin", std::string(200000, 'a') + random_bytes(300, 2) + std::string(9000, 'b'),
       lha::Method::lh5},
  };
  const fs::path sources = top_ / "sources";
  std::vector<fs::path> paths;
  for (const File& f : files) {
    testsupport::write_file(sources / f.name, f.bytes);
    paths.push_back(sources / f.name);
  }
  const fs::path archive = top_ / "all.lzh";
  auto written = lha::write_archive(archive, paths);
  ASSERT_TRUE(written.ok()) << written.error().message;
  // The writer reports one result per path, in the order the paths were given.
  ASSERT_EQ(written->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*written)[i].name, files[i].name);
    EXPECT_EQ((*written)[i].method, files[i].method) << files[i].name;
    EXPECT_EQ((*written)[i].original_size, files[i].bytes.size());
    if (files[i].method == lha::Method::lh5) {
      EXPECT_LT((*written)[i].packed_size, files[i].bytes.size()) << files[i].name;
    }
  }

  // "t" and "x" run in separate folders, so the extraction folder holds only what "x" writes.
  const fs::path test_folder = top_ / "test";
  fs::create_directories(test_folder);
  EXPECT_EQ(run_lha("t", archive, test_folder), 0);
  const fs::path out = top_ / "out";
  fs::create_directories(out);
  ASSERT_EQ(run_lha("x", archive, out), 0);
  for (const File& f : files) {
    ASSERT_TRUE(fs::exists(out / f.name)) << f.name;
    // EXPECT_TRUE over == keeps a mismatch from printing the whole contents, up to 300000 bytes
    // here.
    EXPECT_TRUE(testsupport::read_file(out / f.name) == f.bytes) << f.name;
  }
}

TEST_F(LhaArchive, NamesWithFoldersAndManyBlocks) {
  // 3 MiB (3145728 bytes) of text is stored under a name of three parts, so lhasa has to create
  // both folders when it extracts.
  const std::string big = text_bytes(3 * 1024 * 1024);
  testsupport::write_file(top_ / "big.txt", big);
  const fs::path archive = top_ / "nested.lzh";
  auto writer = lha::ArchiveWriter::create(archive);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->add_file(top_ / "big.txt", "data/2024/big.txt").ok());
  EXPECT_FALSE(fs::exists(archive)) << "the archive appears only when finished";
  ASSERT_TRUE(writer->finish().ok());
  const fs::path out = top_ / "out";
  fs::create_directories(out);
  ASSERT_EQ(run_lha("x", archive, out), 0);
  EXPECT_TRUE(testsupport::read_file(out / "data" / "2024" / "big.txt") == big);
}

TEST_F(LhaArchive, FailuresLeaveNoArchive) {
  const fs::path archive = top_ / "none.lzh";
  // A missing file and a folder as input must both fail; the emptiness check also shows that no
  // temporary file stays behind in top_.
  EXPECT_FALSE(lha::write_archive(archive, {top_ / "missing.txt"}).ok());
  EXPECT_FALSE(lha::write_archive(archive, {top_}).ok());
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(fs::is_empty(top_));
}

TEST(LhaCodes, LengthsStayWithinTheLimitAndFormACompleteCode) {
  std::vector<std::vector<std::uint32_t>> tables;
  std::vector<std::uint32_t> fibonacci;
  // 30 Fibonacci counts up to 832040; an unlimited Huffman code would give the two rarest symbols
  // 29 bits.
  for (std::uint32_t a = 1, b = 1; fibonacci.size() < 30;) {
    fibonacci.push_back(a);
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  tables.push_back(fibonacci);
  // {5, 0, 0, 9} leaves two symbols unused, and the two used ones must get 1 bit each, for a sum
  // of 1/2 + 1/2.
  tables.push_back({5, 0, 0, 9});
  // 510 equal counts: 2^9 is 512, so a complete code mixes 8 and 9 bits, for example 2 symbols of
  // 8 bits and 508 of 9.
  tables.push_back(std::vector<std::uint32_t>(510, 1));
  for (const auto& freq : tables) {
    const auto lengths = lha::limited_code_lengths(freq, 16);
    double kraft = 0;
    for (std::size_t s = 0; s < freq.size(); ++s) {
      EXPECT_EQ(lengths[s] == 0, freq[s] == 0);
      EXPECT_LE(lengths[s], 16);
      if (lengths[s] != 0) kraft += 1.0 / static_cast<double>(1u << lengths[s]);
    }
    // A Kraft sum of exactly 1 means the lengths form a complete prefix code; powers of two down
    // to 1/65536 are exact in a double.
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
}

}  // namespace
