// soundevents' list line: every field through a line and back, the
// columns where a user sees them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "records/sound_codec.h"
#include "testsupport/environment.h"

namespace {

using namespace soundevents;

// value() throws when the conversion fails, so the test errors out instead of using an empty
// string.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// An enabled record; path and comment are copied up to their field sizes, and every other byte
// stays zero.
SoundRecord record(std::int16_t kind, std::int16_t number, std::int16_t station = 1,
                   std::string path = {}, std::string comment = {}) {
  SoundRecord r{};
  r.enabled = 1;
  r.station = station;
  r.trigger_kind = kind;
  r.trigger_number = number;
  std::memcpy(r.wave_file, path.data(), std::min(path.size(), sizeof r.wave_file));
  std::memcpy(r.comment, comment.data(), std::min(comment.size(), std::size_t{40}));
  return r;
}

// The file check always says no, so the name column stays blank here and no test depends on the
// disk.
const SoundCodec codec([](std::string_view) { return false; });

// out differs from in only where the line normalises: an unknown code or a negative number becomes
// M0 (18, 0), and blanks around the comment or path are trimmed.
TEST(SoundCodec, RoundTrips) {
  const std::string path256(256, 'p');
  const struct {
    const char* name;
    SoundRecord in;
    std::string device;  // columns 7-11
    SoundRecord out;
  } cases[] = {
      {"V1F", record(22, 31), "V1F  ", record(22, 31)},
      {"M100F", record(18, 1615), "M100F", record(18, 1615)},
      {"no device", record(99, 5), "M0   ", record(18, 0)},
      {"negative number", record(18, -1), "M0   ", record(18, 0)},
      {"256-byte path", record(18, 0, 1, path256), "M0   ", record(18, 0, 1, path256)},
      {"blanks around the comment", record(18, 0, 1, "", "  note  "), "M0   ",
       record(18, 0, 1, "", "note")},
      {"blanks around the path", record(18, 0, 1, " a.wav ", ""), "M0   ",
       record(18, 0, 1, "a.wav", "")},
      {"Japanese comment", record(18, 0, 1, "", cp932("警報音")), "M0   ",
       record(18, 0, 1, "", cp932("警報音"))},
      {"station kept", record(18, 2, 65), "M2   ", record(18, 2, 65)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Types 2 and 4 must round-trip alike, because the station also travels in the hidden tail.
    for (int type : {2, 4}) {
      const std::string line = codec.line_of(c.in, 6, type);
      ASSERT_EQ(line.size(), kLineBytes);
      // Index 6 is shown as entry 7, right-aligned in four columns.
      EXPECT_EQ(line.substr(0, 4), "   7");
      EXPECT_EQ(line.substr(6, 5), c.device);
      const SoundEntry entry = codec.entry_of(line, true);
      EXPECT_EQ(bytes_of(entry.record), bytes_of(c.out));
      // Already normalised records must pass through unchanged.
      EXPECT_EQ(bytes_of(codec.entry_of(codec.line_of(entry.record, 6, type), true).record),
                bytes_of(c.out))
          << "a second round trip changes nothing";
    }
  }
  // The device text comes from the visible column without its padding, and enabled follows
  // selected.
  EXPECT_EQ(codec.entry_of(codec.line_of(record(22, 31), 0, 2), false).device_text, "V1F");
  EXPECT_EQ(codec.entry_of(codec.line_of(record(22, 31), 0, 2), false).record.enabled, 0);
}

TEST(SoundCodec, TheAlwaysZeroAndReservedBytesComeBackZero) {
  SoundRecord r = record(18, 3);
  // These bytes are not carried by the line, so the 0x55 fill must come back as zeros.
  std::memset(reinterpret_cast<char*>(&r) + settingsfiles::kSoundPathZeroOffset, 0x55, 2);
  std::memset(reinterpret_cast<char*>(&r) + settingsfiles::kSoundCommentZeroOffset, 0x55, 12);
  EXPECT_EQ(bytes_of(codec.entry_of(codec.line_of(r, 0, 2), true).record), bytes_of(record(18, 3)));
}

TEST(SoundCodec, TheStationColumnIsShownOnlyForTheVolkaNetwork) {
  const SoundRecord r = record(18, 0, 5);
  // Offset 13 is column 14, where the VOLKA station starts.
  EXPECT_EQ(codec.line_of(r, 0, 4).substr(13, 6), " 5    ");
  EXPECT_EQ(codec.line_of(r, 0, 2).substr(13, 6), "      ");
  // The last 20 bytes hold code 18, number 0 and station 5.
  EXPECT_EQ(codec.line_of(r, 0, 2).substr(kLineBytes - 20), "    18      0      5");
}

TEST(SoundCodec, TheFileNameColumnNamesAnExistingFile) {
  const auto dir = testsupport::make_temp_dir("sounds");
  // ソ's second byte is a backslash: it is no folder separator.
  const std::string name = cp932("アラームソ音.wav");
  // 29 'x's and a two-byte character make 31 bytes, one more than the 30-byte name column.
  const std::string long_name = std::string(29, 'x') + cp932("音") + ".wav";
  testsupport::write_file(dir / *platform::cp932_to_utf8(name), "RIFF");
  testsupport::write_file(dir / *platform::cp932_to_utf8(long_name), "RIFF");
  // Uses the real file check, so the files written above decide the name column.
  const SoundCodec real;
  const std::string folder = platform::utf8_to_cp932(dir.string() + "/").value();
  const struct {
    std::string path;
    std::string column;  // bytes 20-51
  } cases[] = {
      {folder + name, name + std::string(32 - name.size(), ' ')},
      {folder + long_name, std::string(29, 'x') + "   "},
      {folder + "missing.wav", std::string(32, ' ')},
      {"", std::string(32, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Offset 19 and 32 bytes select columns 20 to 51.
    EXPECT_EQ(real.line_of(record(18, 0, 1, c.path), 0, 2).substr(19, 32), c.column);
  }
}

}  // namespace
