// What processes that load the library find in the shared blocks: the
// first one creates them (zeroed, capability table read from the PLC table
// file); a later one uses them as they are; after the last one is gone
// they start afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plclink_fixture.h"
#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using plclink_test::PlcLinkTest;

void write_plc_table(const std::filesystem::path& dir, int entries, int code) {
  testsupport::write_file(dir / "KELM_QorPlc.dat",
                          "[PLC]\r\nENTRYPLC=" + std::to_string(entries) +
                              "\r\nPLC01=MODEL_A\r\n[MODEL_A]\r\nCODE=" + std::to_string(code) +
                              "\r\nX=511\r\n");
}

class Probe {
 public:
  // The probes share a namespace of their own: whatever this test process
  // holds does not count.
  Probe(const std::filesystem::path& dir, const std::string& name, int marker, int hold_ms)
      : report_((dir / name).string()) {
    platform::StartOptions options;
    const char* own = std::getenv("PLCSUITE_NS");
    options.env = {{"PLCSUITE_NS", std::string(own != nullptr ? own : "") + ".probe"}};
    auto started = platform::Process::start(
        testsupport::built_program("plclink_probe"),
        {report_, std::to_string(marker), std::to_string(hold_ms)}, options);
    if (started) process_ = std::move(started.value());
  }
  // The probe's report, once written.
  std::string report() {
    plclink_test::eventually([&] { return std::filesystem::exists(report_); }, 10000);
    return std::filesystem::exists(report_) ? testsupport::read_file(report_) : "";
  }
  platform::Process& process() { return process_; }

 private:
  std::string report_;
  platform::Process process_;
};

TEST_F(PlcLinkTest, SecondProcessNeitherZeroesNorRereadsTheSharedBlocks) {
  const auto dir = testsupport::make_temp_dir("probe");
  write_plc_table(install_dir_, 2, 11);

  Probe first(dir, "first", 7, 20000);
  ASSERT_EQ(first.report(), "language=0 count=2 code=11\n");

  // The table file changes while the first process holds the blocks.
  write_plc_table(install_dir_, 3, 22);
  Probe second(dir, "second", 8, 0);
  EXPECT_EQ(second.report(), "language=7 count=2 code=11\n");
  EXPECT_EQ(second.process().wait(10000), 0);

  first.process().kill();
  first.process().wait(10000);
  Probe third(dir, "third", 9, 0);
  EXPECT_EQ(third.report(), "language=0 count=3 code=22\n") << "the last holder was gone";
  EXPECT_EQ(third.process().wait(10000), 0);
}

}  // namespace
