// convtool over whole data folders: folders of every old version made
// here, converted, and read back by the programs that own the files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commonlib/ftp_names.h"
#include "layouts/conversions.h"
#include "layouts/default_files.h"
#include "mkwork/work_folder.h"
#include "run/converter.h"
#include "settings/station_files.h"
#include "settingsfiles/default_files.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace convtool {
namespace {

namespace fs = std::filesystem;
using namespace sizes;
using testsupport::names_in;
using testsupport::read_file;
using testsupport::write_file;

// memcpy avoids unaligned reads; the value comes back in the machine's byte order.
std::int16_t i16_at(const std::string& bytes, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
// Writes in the machine's byte order. The bytes from at to at + 2 or at + 4 must lie inside bytes.
void put_i16(std::string& bytes, std::size_t at, std::int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
void put_i32(std::string& bytes, std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
// The version text, padded with NUL bytes or cut to size bytes. For example, head("2.8") is "2.8"
// followed by seven NUL bytes.
std::string head(const std::string& version, std::size_t size = 10) {
  std::string h(size, '\0');
  std::memcpy(h.data(), version.data(), std::min(version.size(), size));
  return h;
}

// code stays -1 until run returns.
struct Outcome {
  int code = -1;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
};

// Records every message and question, and gives every question the same answer, false unless the
// caller asks otherwise. The folder text goes through data_folder_text as the command line would,
// and that result is dereferenced without a check.
Outcome convert(const fs::path& folder, bool answer = false) {
  Outcome out;
  Console console;
  console.say = [&](const std::string& m) { out.messages.push_back(m); };
  console.ask = [&](const std::string& q) {
    out.questions.push_back(q);
    return answer;
  };
  out.code = run(*data_folder_text({folder.string()}), console);
  return out;
}

// ---------------------------------------------------------------- old files

std::string oldest_messages(const std::string& version) {
  // A head, then kMessages zeroed records of kMessageOldestRecord bytes, each starting with
  // "TEXT".
  std::string file = head(version);
  for (std::size_t r = 0; r < kMessages; ++r) {
    std::string record(kMessageOldestRecord, '\0');
    std::memcpy(record.data(), "TEXT", 4);
    file += record;
  }
  return file;
}
std::string old_messages(const std::string& version) {
  std::string file = head(version);
  for (std::size_t r = 0; r < kMessages; ++r) file += std::string(kMessageOldRecord, '\0');
  return file;
}

// Station tables where block 2 selects station 7.
std::string pcunit_360(const std::string& version) {
  // These station files have an 8-byte head, not a 10-byte one.
  std::string file = head(version, 8);
  for (std::size_t e = 0; e < kStations; ++e) {
    std::string entry(360, '\0');
    if (e == 2) put_i32(entry, 88 + 4 * 3, 1);  // lies at 92 + 12 = 76 + 4 * 7 in the new entry
    file += entry;
  }
  return file;
}
std::string pcunit_364(const std::string& version) {
  std::string file = head(version, 8);
  for (std::size_t e = 0; e < kStations; ++e) {
    std::string entry(364, '\0');
    // The same selection already sits at its new place, 76 + 28 = 104, so a 364-byte table needs
    // no move.
    if (e == 2) put_i32(entry, 76 + 4 * 7, 1);
    file += entry;
  }
  return file;
}

// Passing fewer entries than kModemSites gives a cut-short file for the failure cases.
std::string modem_234(const std::string& version, std::size_t entries = kModemSites) {
  std::string file = head(version) + std::string(kModemGeneral, '\0');
  for (std::size_t e = 0; e < entries; ++e) file += std::string(kModemOldEntry, '\0');
  return file;
}
std::string modem_236(const std::string& version) {
  // The current default file under an old head: only its first 10 bytes change.
  std::string file = settingsfiles::default_modem_file();
  std::memcpy(file.data(), head(version).data(), 10);
  return file;
}

// Relay set 3 reads WR10 to WR13 of node 2.
std::string relay_100(const std::string& version) {
  // A 12-byte head whose bytes 10 and 11 hold 65, followed by kRelayBlocks blocks of 100 records
  // each.
  std::string file = head(version, 12);
  put_i16(file, 10, 65);
  for (std::size_t b = 0; b < kRelayBlocks; ++b) {
    for (std::size_t r = 0; r < 100; ++r) {
      std::string record(kRelayRecord, '\0');
      // Record 0 of block 3 holds node 2 at offset 2, first word 10 at offset 6 and a count of 4
      // at offset 8, which gives WR10 to WR13. Every other record gets 1 at offsets 2 and 8.
      if (b == 3 && r == 0) {
        put_i16(record, 0, 1);
        put_i16(record, 2, 2);
        put_i16(record, 6, 10);
        put_i16(record, 8, 4);
      } else {
        put_i16(record, 2, 1);
        put_i16(record, 8, 1);
      }
      file += record;
    }
  }
  return file;
}

// A folder of an old version: every file the chain of `version_class`
// converts, in the layout that version wrote.
void write_old_folder(const fs::path& folder, int version_class, const std::string& version) {
  // Classes 5 to 7 wrote the message file as it is now.
  if (version_class <= 2) {
    write_file(folder / "W_WRDMSG.PLC", oldest_messages(version));
  } else if (version_class <= 4) {
    write_file(folder / "W_WRDMSG.PLC", old_messages(version));
  }
  if (version_class <= 3) {
    write_file(folder / "W_PCUNIT.PLC", pcunit_360(version));
    // The mixed-case names (W_Zeror.plc, W_FlTrig.plc, W_Sound.plc) check that the converter finds
    // files in any case.
    write_file(folder / "W_Zeror.plc", modem_234(version));
  } else {
    write_file(folder / "W_PCUNIT.PLC", pcunit_364(version));
    write_file(folder / "W_Zeror.plc", modem_236(version));
  }
  // 100 file-master entries. The first entry's value at 264 holds "None", which only the chain of
  // classes 1 and 2 turns into "-1".
  std::string masters = head(version) + std::string(100 * kFileMasterEntry, '\0');
  std::memcpy(masters.data() + 10 + 264, "None", 4);
  write_file(folder / "W_USRFFL.PLC", masters);
  // Comment files have no head: 100 entries of 33 bytes.
  write_file(folder / "W_USRFFL.CMT", std::string(100 * 33, 'c'));
  // 99 entries of 10256 bytes; the chain grows the file to 2000 entries.
  write_file(folder / "W_FSRKFL.PLC", head(version) + std::string(99 * 10256, '\0'));
  write_file(folder / "W_FSRKFL.CMT", std::string(100 * 33, 'c'));
  write_file(folder / "W_FlTrig.plc", head(version) + std::string(100 * 110, '\0'));
  // This file has no head either: 100 records of 24 bytes, grown to 600 by the chain.
  write_file(folder / "W_USRREC.PLC", std::string(100 * 24, '\0'));
  write_file(folder / "W_RELAY.PLC", relay_100(version));
  // W_SOUND.PLC is the last file of the detection list, so its head sets the class the whole
  // folder converts from.
  write_file(folder / "W_Sound.plc", head(version) + std::string(318, '\0'));
}

struct OldVersion {
  int version_class;
  const char* version;
};

class ConvtoolOldFolder : public testing::TestWithParam<OldVersion> {};

TEST_P(ConvtoolOldFolder, BecomesCurrent) {
  const OldVersion c = GetParam();
  {
    const fs::path folder = testsupport::make_temp_dir("data");
    write_old_folder(folder, c.version_class, c.version);
    const Outcome outcome = convert(folder);
    // No messages at all means no step failed and no file was left unstamped.
    EXPECT_EQ(outcome.code, kExitDone);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{});

    for (const char* name : {"W_PCUNIT.PLC", "W_Zeror.plc", "W_USRFFL.PLC", "W_FSRKFL.PLC",
                             "W_FlTrig.plc", "W_RELAY.PLC", "W_Sound.plc"}) {
      SCOPED_TRACE(name);
      // Every converted file starts with "2.8" and five NUL bytes.
      EXPECT_EQ(read_file(folder / name).substr(0, 8), std::string("2.8\0\0\0\0\0", 8));
    }
    // Classes 5 to 7 write no message file, so only the older classes have one to check.
    if (c.version_class <= 4) {
      EXPECT_EQ(read_file(folder / "W_WRDMSG.PLC").size(), kMessageFile);
      EXPECT_EQ(read_file(folder / "W_WRDMSG.PLC").substr(0, 8), std::string("2.8\0\0\0\0\0", 8));
    }
    EXPECT_EQ(read_file(folder / "W_Zeror.plc").size(), kModemFile);
    // 100 entries before the run, 600 after. The comment file grows to match, to 600 * 33 bytes.
    EXPECT_EQ(read_file(folder / "W_USRFFL.PLC").size(), 10 + 600 * kFileMasterEntry);
    EXPECT_EQ(read_file(folder / "W_USRFFL.CMT").size(), 600u * 33);
    // 99 entries before the run, 10 + 2000 * 10256 bytes after.
    EXPECT_EQ(read_file(folder / "W_FSRKFL.PLC").size(), 10 + 2000u * 10256);
    EXPECT_EQ(read_file(folder / "W_FSRKFL.CMT").size(), 2000u * 33);
    EXPECT_EQ(read_file(folder / "W_FlTrig.plc").size(), 10 + 2000u * 110);
    EXPECT_EQ(read_file(folder / "W_USRREC.PLC").size(), 600u * 24);
    // The empty value is marked only by the oldest versions' chain.
    EXPECT_EQ(read_file(folder / "W_USRFFL.PLC").substr(10 + 264, 4),
              c.version_class <= 2 ? std::string("-1\0\0", 4) : std::string("None"));

    // The main program reads what was converted.
    const auto stations = tavro::parse_station_selection(read_file(folder / "W_PCUNIT.PLC"), 2);
    // Block 2's selection, written at 88 + 12 in the 360-byte entry, must land on station 7 and
    // not on the station before it.
    EXPECT_EQ(stations.code, 0);
    EXPECT_EQ(stations.selected[7], 1);
    EXPECT_EQ(stations.selected[6], 0);
    const auto relays = tavro::parse_relay_settings(read_file(folder / "W_RELAY.PLC"), 3);
    EXPECT_EQ(relays.code, 0);
    // One row, since only record 0 of relay set 3 is in use.
    ASSERT_EQ(relays.rows, 1);
    EXPECT_EQ(relays.table[0], 2);   // node
    EXPECT_EQ(relays.table[2], 10);  // first word

    // A second run finds a current folder and changes nothing.
    const std::string table = read_file(folder / "W_PCUNIT.PLC");
    const std::string relay = read_file(folder / "W_RELAY.PLC");
    // The folder now reads as class 0, so the second run converts nothing and rewrites nothing.
    EXPECT_EQ(convert(folder).code, kExitDone);
    EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC"), table);
    EXPECT_EQ(read_file(folder / "W_RELAY.PLC"), relay);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ConvtoolOldFolder,
                         testing::Values(OldVersion{1, "0.5"}, OldVersion{2, "1.0"}, OldVersion{3, "1.1"},
                                         OldVersion{4, "2.0"}, OldVersion{5, "2.1"}, OldVersion{6, "2.2"},
                                         OldVersion{7, "2.3"}),
                         [](const testing::TestParamInfo<OldVersion>& info) {
                           // Names the cases Class1 to Class7.
                           return "Class" + std::to_string(info.param.version_class);
                         });

TEST(Convtool, AnEmptyFolderGetsTheDefaultFiles) {
  const fs::path folder = testsupport::make_temp_dir("data");
  // A folder with no files at all: every default file is made, and there is nothing to convert.
  const Outcome outcome = convert(folder);
  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{});

  EXPECT_EQ(read_file(folder / "W_WINEXE.PLC"), settingsfiles::default_win_exec_file());
  EXPECT_EQ(read_file(folder / "W_WINEXE.PLC").size(), 58624u);
  EXPECT_EQ(read_file(folder / "W_Ether.plc"), settingsfiles::default_ether_file());
  EXPECT_EQ(read_file(folder / "W_DLUDATA.PLC"), default_datalogger_file());
  EXPECT_EQ(read_file(folder / "W_FTPDL.PLC"), default_ftp_download_file());
  EXPECT_EQ(read_file(folder / "W_ADDRBOOK.PLC"), "PLC,0100\r\n");
  EXPECT_EQ(read_file(folder / "W_PERMITADDR.PLC"), "PLC,0100,0\r\n");

  const std::string mail = read_file(folder / "W_MAILDATA.PLC");
  // The last entry's data starts at 3050 + 110 * 99 = 13940 and ends 110 bytes later, at 14050.
  ASSERT_EQ(mail.size(), 14050u);
  EXPECT_EQ(mail.substr(0, 8), std::string("PLC2.8\0\0", 8));
  EXPECT_EQ(i16_at(mail, 8), 256);
  EXPECT_EQ(u32_at(mail, 10), 50u);
  EXPECT_EQ(i16_at(mail, 14), 100);
  EXPECT_EQ(mail[16], 0);
  // Checks entries 0, 57 and 99: the first, one in the middle and the last of the 100.
  for (std::size_t n : {std::size_t{0}, std::size_t{57}, std::size_t{99}}) {
    SCOPED_TRACE(n);
    // The entries are 30 bytes long and start at 50. Each holds 18 at +2 and its data offset at
    // +6.
    EXPECT_EQ(i16_at(mail, 50 + 30 * n + 2), 18);
    const std::uint32_t data = u32_at(mail, 50 + 30 * n + 6);
    // The data blocks are 110 bytes long and start at 3050; entry 57's block is at 3050 + 6270 =
    // 9320.
    EXPECT_EQ(data, 3050 + 110 * n);
    EXPECT_EQ(i16_at(mail, data + 78), 1);
    EXPECT_EQ(i16_at(mail, data + 80), 1);
    EXPECT_EQ(i16_at(mail, data + 82), 1);
    EXPECT_EQ(i16_at(mail, data + 84), 0);
    EXPECT_EQ(i16_at(mail, data + 86), 1);
  }

  // Present files are never made again.
  const std::string own("PLC2.8\0\0user's own", 18);
  write_file(folder / "W_FTPDL.PLC", own);
  // Three bytes changed at 600 tell the user's file apart from a fresh default.
  write_file(folder / "W_WINEXE.PLC", settingsfiles::default_win_exec_file().replace(600, 3, "abc"));
  const std::string winexe = read_file(folder / "W_WINEXE.PLC");
  // The second run must keep both files byte for byte.
  EXPECT_EQ(convert(folder).code, kExitDone);
  EXPECT_EQ(read_file(folder / "W_FTPDL.PLC"), own);
  EXPECT_EQ(read_file(folder / "W_WINEXE.PLC"), winexe);
}

TEST(Convtool, AMailFileThatExistsKeepsTheAddressFilesAway) {
  const fs::path folder = testsupport::make_temp_dir("data");
  // Only a lower-case mail file exists. Finding it regardless of case, convtool makes neither a
  // second mail file nor the two address files.
  write_file(folder / "w_maildata.plc", std::string("PLC2.8\0\0 the user's", 18));
  EXPECT_EQ(convert(folder).code, kExitDone);
  EXPECT_FALSE(fs::exists(folder / "W_ADDRBOOK.PLC"));
  EXPECT_FALSE(fs::exists(folder / "W_PERMITADDR.PLC"));
  EXPECT_FALSE(fs::exists(folder / "W_MAILDATA.PLC"));
}

TEST(Convtool, EachFileIsConvertedOnlyFromItsOwnLayout) {
  // The folder's class is 0 (W_SOUND.PLC comes last), so nothing but an
  // old relay file is converted: the station table of 364 bytes stays,
  // unmarked, and is named; the relay file of 600 records is never
  // widened again.
  const fs::path folder = testsupport::make_temp_dir("data");
  // On its own, head("1.1") would give class 3, but W_SOUND.PLC is read later and sets class 0.
  write_file(folder / "W_BITCHR.PLC", head("1.1"));
  write_file(folder / "W_PCUNIT.PLC", pcunit_364("2.1"));
  write_file(folder / "W_RELAY.PLC", relay_100("2.2"));
  write_file(folder / "W_Sound.plc", head("2.8"));
  const Outcome outcome = convert(folder);
  // The run is incomplete only because the station table could not be stamped.
  EXPECT_EQ(outcome.code, kExitIncomplete);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{
      "File [W_PCUNIT.PLC] is still in an older layout and was not marked as converted."});
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC"), pcunit_364("2.1"));
  const std::string relay = read_file(folder / "W_RELAY.PLC");
  EXPECT_EQ(relay.size(), kRelayFile);
  EXPECT_EQ(relay.substr(0, 3), "2.8");

  // The table is still old, so every later run names it again, while the relay file stays as it
  // is.
  EXPECT_EQ(convert(folder).code, kExitIncomplete);
  EXPECT_EQ(read_file(folder / "W_RELAY.PLC"), relay);
}

TEST(Convtool, ACurrentRelayFileIsNeverWidenedAgain) {
  const fs::path folder = testsupport::make_temp_dir("data");
  std::string relay = relay_100("2.8");
  // The file is widened once, outside the run; 3978012 bytes is the size the later runs must keep.
  relay = apply_step(Step::widen_relays, relay).bytes;
  ASSERT_EQ(relay.size(), 3978012u);
  write_file(folder / "W_RELAY.PLC", relay);
  // With "2.1", the chain of class 5 runs, and its widening step must find the file already done.
  for (const char* version : {"2.8", "2.1"}) {  // a current folder, then an old one
    SCOPED_TRACE(version);
    write_file(folder / "W_Sound.plc", head(version));
    EXPECT_EQ(convert(folder).code, kExitDone);
    EXPECT_EQ(read_file(folder / "W_RELAY.PLC"), relay);
  }
}

TEST(Convtool, FailuresAreNamedAndTheFilesStay) {
  // Each case cuts a file short. The message names the file in upper case, whatever its case on
  // disk.
  const struct {
    const char* name;
    const char* sound;      // the version of W_SOUND.PLC: the folder's class
    std::string file;
    std::string message;
  } cases[] = {
      {"W_Zeror.plc", "1.1", modem_234("1.1", 63), "Failed to read file [W_ZEROR.PLC]."},
      {"W_RELAY.PLC", "2.1", relay_100("2.1").substr(0, kRelayOldFile - 1), "Failed to write file [W_RELAY.PLC]."},
      {"W_PCUNIT.PLC", "2.1", pcunit_360("2.1").substr(0, 20000), "Failed to write file [W_PCUNIT.PLC]."},
      {"W_WRDMSG.PLC", "2.0", oldest_messages("2.0").substr(0, 1000), "Failed to read file [W_WRDMSG.PLC]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = testsupport::make_temp_dir("data");
    write_file(folder / c.name, c.file);
    write_file(folder / "W_Sound.plc", head(c.sound));
    const Outcome outcome = convert(folder);
    EXPECT_EQ(outcome.code, kExitIncomplete);
    ASSERT_GE(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages.front(), c.message);
    // The folder keeps its version, so that the next run converts it again.
    EXPECT_NE(outcome.messages.back().find("not marked as version 2.8"), std::string::npos);
    EXPECT_EQ(read_file(folder / c.name), c.file);
    // W_SOUND.PLC keeps its old head, so the next run picks the same chain.
    EXPECT_EQ(read_file(folder / "W_Sound.plc"), head(c.sound));
  }
}

// A run that fails one step leaves the folder's version as it was; once
// the cause is mended, the next run converts the rest, and the folder ends
// byte for byte as a run without the failure leaves it.
TEST(Convtool, APartlyFailedRunIsFinishedByTheNextOne) {
  const struct {
    int version_class;
    const char* version;
    const char* name;
    std::string damaged;  // what the first run finds (a copy cut short)
  } cases[] = {
      {3, "1.1", "W_Zeror.plc", modem_234("1.1", 63)},                          // a work-copy step
      {5, "2.1", "W_RELAY.PLC", relay_100("2.1").substr(0, kRelayOldFile - 1)},  // an in-place one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path once = testsupport::make_temp_dir("once");
    write_old_folder(once, c.version_class, c.version);
    // The reference: the same old folder, converted in one clean run.
    ASSERT_EQ(convert(once).code, kExitDone);

    const fs::path twice = testsupport::make_temp_dir("twice");
    write_old_folder(twice, c.version_class, c.version);
    // The whole file is kept so that it can be put back after the failed run.
    const std::string whole = read_file(twice / c.name);
    write_file(twice / c.name, c.damaged);
    // The first run fails on the damaged file but converts or stamps what it can.
    EXPECT_EQ(convert(twice).code, kExitIncomplete);
    // Mending the cause means putting the original old file back.
    write_file(twice / c.name, whole);
    const Outcome finished = convert(twice);
    EXPECT_EQ(finished.code, kExitDone);
    EXPECT_EQ(finished.messages, std::vector<std::string>{});

    // The same file names and the same bytes as the folder converted in one run.
    ASSERT_EQ(names_in(twice), names_in(once));
    for (const std::string& name : names_in(once)) {
      EXPECT_TRUE(read_file(twice / name) == read_file(once / name)) << name;
    }
  }
}

TEST(Convtool, MessagesNameWhatIsMissing) {
  // A data folder that is not there is named once; nothing is made.
  const fs::path missing = testsupport::make_temp_dir("data") / "no such folder";
  Outcome outcome = convert(missing);
  EXPECT_EQ(outcome.code, kExitIncomplete);
  EXPECT_EQ(outcome.messages,
            std::vector<std::string>{"The data folder [" + missing.string() +
                                     "] does not exist or is not a folder; nothing in it was converted."});
  // The run made no folder and wrote no default files.
  EXPECT_FALSE(fs::exists(missing));

  // The FTP download names are looked up in the work folder's file-master
  // definitions: without them the table stays, and the message says so.
  const fs::path work = testsupport::make_temp_dir("work");
  // The location ini points convtool's work-folder setting at `work`.
  mkwork::Layout layout;
  layout.program_folder = testsupport::make_temp_dir("program");
  layout.work_folder = work;
  ASSERT_EQ(mkwork::write_location_ini(layout), "");
  // A table of the old size holding one name, so there is something to rebuild.
  std::string names(commonlib::kFtpOldTableSize, '\0');
  std::memcpy(names.data(), "DATA(12_1)", 10);
  write_file(work / commonlib::kFtpNameTableName, names);
  // The later tests of this process find a work folder with nothing to rebuild.
  struct Restore {
    fs::path table;
    // Removes the table even when a check below fails, so that later tests find nothing to
    // rebuild.
    ~Restore() { fs::remove(table); }
  } restore{work / commonlib::kFtpNameTableName};
  // A fresh data folder gets its defaults without any message. The only message is about the work
  // folder, where W_USRFFL.PLC is missing.
  outcome = convert(testsupport::make_temp_dir("data"));
  EXPECT_EQ(outcome.code, kExitIncomplete);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"Failed to read file [W_USRFFL.PLC] of the work folder [" +
                                                       work.string() +
                                                       "]; the FTP download name table was left as it was."});
  // The old table is left untouched.
  EXPECT_EQ(read_file(work / commonlib::kFtpNameTableName), names);
}

TEST(Convtool, DetectionResults) {
  // A short W_SOUND.PLC stops the conversion; the same short file under
  // another name is only named.
  fs::path folder = testsupport::make_temp_dir("data");
  // Fewer than the 10 head bytes, in the last file of the detection list.
  write_file(folder / "W_Sound.plc", "1.1\0\0");
  write_file(folder / "W_PCUNIT.PLC", pcunit_364("2.1"));
  Outcome outcome = convert(folder);
  // kExitSoundShort rather than kExitIncomplete, because the detection result wins.
  EXPECT_EQ(outcome.code, kExitSoundShort);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"Failed to read file [W_SOUND.PLC]."});
  // The chain never ran.
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC"), pcunit_364("2.1"));

  folder = testsupport::make_temp_dir("data");
  // This file is short as well, but it is not last in the list: it is only named, and W_SOUND.PLC
  // still sets class 5.
  write_file(folder / "W_BITCHR.PLC", std::string("1.1\0\0", 5));
  write_file(folder / "W_PCUNIT.PLC", pcunit_364("2.1"));
  write_file(folder / "W_Sound.plc", head("2.1"));
  outcome = convert(folder);
  EXPECT_EQ(outcome.code, kExitIncomplete);
  EXPECT_EQ(outcome.messages.front(), "Failed to read file [W_BITCHR.PLC].");
  // The station table was converted despite the message.
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC").size(), kStationFile);
}

TEST(Convtool, NewerFilesAreOverwrittenOnlyWhenTheUserSaysSo) {
  const fs::path work = testsupport::make_temp_dir("work");
  mkwork::Layout layout;
  layout.program_folder = testsupport::make_temp_dir("program");
  layout.work_folder = work;
  ASSERT_EQ(mkwork::write_location_ini(layout), "");
  const fs::path folder = testsupport::make_temp_dir("data");
  // "2.9" is above "2.8", the newest head the converter knows.
  write_file(folder / "W_MACRO.PLC", head("2.9"));
  write_file(folder / "W_PCUNIT.PLC", pcunit_364("2.1"));
  write_file(folder / "W_Sound.plc", head("2.1"));
  // A table of the old size in the work folder, to show whether the rebuild ran.
  write_file(work / commonlib::kFtpNameTableName, std::string(commonlib::kFtpOldTableSize, '\0'));

  // The answer is No.
  Outcome outcome = convert(folder, false);
  EXPECT_EQ(outcome.code, kExitRefused);
  // The question names the newer head's text, not the file's name.
  EXPECT_EQ(outcome.questions,
            std::vector<std::string>{"A newer version of file [2.9] exists. \nDo you want to overwrite it?"});
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC"), pcunit_364("2.1"));
  EXPECT_EQ(read_file(folder / "W_MACRO.PLC"), head("2.9"));
  EXPECT_TRUE(fs::exists(folder / "W_WINEXE.PLC"));  // made before the question
  // The rebuild runs after a refusal as well, and grows the table to kFtpTableSize.
  EXPECT_EQ(read_file(work / commonlib::kFtpNameTableName).size(), commonlib::kFtpTableSize);  // rebuilt after it

  // The answer is Yes: the class from W_SOUND.PLC drives the chain, and the newer file is stamped
  // back to "2.8".
  outcome = convert(folder, true);
  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC").size(), kStationFile);
  EXPECT_EQ(read_file(folder / "W_MACRO.PLC"), head("2.8"));
}

struct Ran {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// The program run in `cwd` with `args`, without a terminal.
Ran run_convtool(const fs::path& cwd, std::vector<std::string> args) {
  // Runs the built convtool program in a child process.
  const std::string program = testsupport::built_program("convtool");
  const fs::path output = testsupport::make_temp_dir("output");
  testsupport::Child child([&] {
    // Exit codes 120 to 122 mark a failed set-up in the child, apart from convtool's own codes 0
    // to 5.
    if (::chdir(cwd.c_str()) != 0) return 120;
    // Standard input comes from /dev/null, so the program has no terminal to ask on.
    const int null = ::open("/dev/null", O_RDONLY);
    const int out = ::open((output / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((output / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || out < 0 || err < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      return 121;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // execv only returns when it fails.
    return 122;
  });
  Ran ran;
  ran.code = child.wait();
  ran.out = read_file(output / "out");
  ran.err = read_file(output / "err");
  return ran;
}

TEST(Convtool, TheProgramConvertsTheCurrentFolderAndAnswersNoWithoutATerminal) {
  const fs::path folder = testsupport::make_temp_dir("data");
  write_file(folder / "W_PCUNIT.PLC", pcunit_364("2.1"));
  write_file(folder / "W_Sound.plc", head("2.1"));

  // "." is the current folder.
  EXPECT_EQ(run_convtool(folder, {"."}).code, std::optional<int>(kExitDone));
  // "." named the folder the program was started in, so the table there was converted.
  EXPECT_EQ(read_file(folder / "W_PCUNIT.PLC").size(), kStationFile);
  EXPECT_TRUE(fs::exists(folder / "W_FTPDL.PLC"));

  // "3.0" is newer than any head the converter knows.
  write_file(folder / "W_CYCSET.PLC", head("3.0"));
  // A quoted folder text. Without a terminal the question is answered No, so the run is refused.
  const Ran refused = run_convtool(folder, {"\"" + folder.string() + "\""});
  EXPECT_EQ(refused.code, std::optional<int>(kExitRefused));
  // Messages on standard error carry the "Convert: " prefix.
  EXPECT_NE(refused.err.find("Convert: A newer version of file [3.0] exists."), std::string::npos);
}

// A folder of exactly `size` bytes below `base`, made; its text.
std::string folder_of_size(const fs::path& base, std::size_t size) {
  std::string path = base.string();
  while (path.size() < size) {
    const std::size_t left = size - path.size() - 1;  // after the "/"
    // Parts are at most 200 bytes long. A final remainder of one byte would leave an empty part
    // after "/", so 199 is taken instead. For example, going from 100 bytes to 302: left is 201, a
    // part of 199 gives 300, then left is 1 and a part of 1 gives 302.
    const std::size_t part = left <= 200 ? left : (left - 200 == 1 ? 199 : 200);
    path += "/" + std::string(part, 'd');
  }
  fs::create_directories(path);
  return path;
}

// What the command line asks, run where the program is started: help and
// refusals touch no file; a folder of up to 256 bytes is converted where
// it is, a longer one (which cut short names its parent) is refused.
TEST(Convtool, TheCommandLineIsHelpAFolderOrARefusal) {
  const fs::path base = testsupport::make_temp_dir("long");
  // Leaves room for the folders of 255 to 300 bytes below.
  ASSERT_LT(base.string().size(), 200u);
  const std::string folder255 = folder_of_size(base / "a", 255);
  const std::string folder256 = folder_of_size(base / "b", 256);
  const std::string parent255 = folder_of_size(base / "c", 255);
  // 255 bytes + "/" + 44 bytes of 'e' = 300.
  const std::string folder300 = parent255 + "/" + std::string(300 - parent255.size() - 1, 'e');
  fs::create_directories(folder300);
  ASSERT_EQ(folder300.size(), 300u);

  const struct {
    std::vector<std::string> args;
    int code;
    std::string said;             // on standard output for help, else on standard error
    std::string converted;        // the folder that gets the default files, if any
  } cases[] = {
      {{"--help"}, kExitDone, "usage: convtool DATA-FOLDER", ""},
      {{"-h"}, kExitDone, "usage: convtool DATA-FOLDER", ""},
      {{}, kExitUsage, "usage: convtool DATA-FOLDER", ""},
      {{"--overwrite", folder255}, kExitUsage, "unknown option --overwrite", ""},
      {{folder255}, kExitDone, "", folder255},
      {{folder256}, kExitDone, "", folder256},
      {{folder300}, kExitUsage, "longer than 256 bytes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0].substr(0, 20) + "...");
    const fs::path cwd = testsupport::make_temp_dir("cwd");
    // Started in an empty folder, which must stay empty whatever the arguments are.
    const Ran ran = run_convtool(cwd, c.args);
    EXPECT_EQ(ran.code, std::optional<int>(c.code));
    // Help goes to standard output; any other text goes to standard error.
    EXPECT_NE((c.code == kExitDone && c.converted.empty() ? ran.out : ran.err).find(c.said), std::string::npos)
        << ran.out << ran.err;
    EXPECT_EQ(names_in(cwd), std::vector<std::string>{});
    // Only the converted folder gets W_WINEXE.PLC. It is removed again, so that the next case
    // starts without it.
    for (const std::string& folder : {folder255, folder256, parent255, folder300}) {
      const bool made = folder == c.converted;
      EXPECT_EQ(fs::exists(fs::path(folder) / "W_WINEXE.PLC"), made) << folder.size();
      if (made) fs::remove(fs::path(folder) / "W_WINEXE.PLC");
    }
  }
  // The refused 300-byte folder left its 255-byte parent holding nothing but that folder, so the
  // cut-short text was not converted either.
  EXPECT_EQ(names_in(parent255), std::vector<std::string>{fs::path(folder300).filename().string()});
}

}  // namespace
}  // namespace convtool
