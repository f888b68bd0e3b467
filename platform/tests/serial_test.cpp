/*
 * Tests the serial port layer against pseudo-terminal pairs. A PseudoTerminal's master side stands
 * in for the device, and a SerialPort opens its slave path as the client would. read_text and
 * open_line supply the shared setup: open_line builds a configured pair and read_text collects
 * bytes across several reads. The cases cover raw transfer, timeouts, flushes, drain, the settings
 * visible from the master, reopening, missing and busy ports, mapping COM and USB numbers to
 * paths, and detecting a hang-up or a vanished device.
 */
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <array>
#include <poll.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/profile.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

using namespace platform;

namespace {

// Reads until `want` bytes came or a read times out.
std::string read_text(auto& side, std::size_t want, std::uint32_t timeout_ms = 2000) {
  std::string got;
  std::byte buffer[256];
  // One read may return fewer bytes than were sent, so reads repeat; the result can be shorter
  // than want if data stops coming.
  while (got.size() < want) {
    auto r = side.read(buffer, timeout_ms);
    // A failed read or one returning zero bytes (timeout or close) ends collection.
    if (!r || r->bytes == 0) break;
    got.append(reinterpret_cast<const char*>(buffer), r->bytes);
  }
  return got;
}

// Keeps both ends together; members are destroyed in reverse order, so the client port closes
// before the master.
struct Line {
  PseudoTerminal pty;
  SerialPort port;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT_* macros only work in functions returning
// void; a failure still marks the test failed.
Line open_line(const SerialSettings& settings = {}) {
  auto pty = PseudoTerminal::open();
  EXPECT_TRUE(pty) << pty.error().message;
  auto port = SerialPort::open_path(pty->slave_path());
  EXPECT_TRUE(port) << port.error().message;
  EXPECT_TRUE(port->configure(settings));
  return Line{std::move(pty).value(), std::move(port).value()};
}

TEST(Serial, RoundTripInBothDirections) {
  Line line = open_line({.baud = 19200});
  const std::string frame = "%01#RDD0000000001**\r";
  ASSERT_TRUE(line.port.write(frame));
  EXPECT_EQ(read_text(line.pty, frame.size()), frame);

  // Every byte value passes unchanged: no CR/LF mapping, no flow-control
  // characters eaten, no echo.
  std::string all;
  // All 256 byte values, including CR, LF and the XON/XOFF flow-control characters, must pass in
  // both directions.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ASSERT_TRUE(line.pty.write(all));
  EXPECT_EQ(read_text(line.port, all.size()), all);
  ASSERT_TRUE(line.port.write(all));
  EXPECT_EQ(read_text(line.pty, all.size()), all);
  std::byte rest[16];
  // A 50 ms read on the master must time out: the port echoes nothing back.
  auto echo = line.pty.read(rest, 50);
  ASSERT_TRUE(echo);
  EXPECT_TRUE(echo->timed_out) << "nothing comes back by itself";
}

TEST(Serial, ReadTimesOutAndReturnsWhatArrived) {
  Line line = open_line();
  std::byte buffer[64];
  // With nothing written, a 30 ms read must report a timeout with zero bytes and no close.
  auto nothing = line.port.read(buffer, 30);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->timed_out);
  EXPECT_EQ(nothing->bytes, 0u);
  EXPECT_FALSE(nothing->closed);

  ASSERT_TRUE(line.pty.write("$01RD"));
  auto some = line.port.read(buffer, 1000);
  ASSERT_TRUE(some);
  EXPECT_FALSE(some->timed_out);
  // A read returns whatever has arrived, anywhere from 1 to all 5 bytes written, without waiting
  // for the buffer to fill.
  EXPECT_GE(some->bytes, 1u);
  EXPECT_LE(some->bytes, 5u);

  // Flushing drops what was not read yet.
  ASSERT_TRUE(line.pty.write("stale"));
  pollfd arrived{line.port.native_handle(), POLLIN, 0};
  // Waits until the stale bytes are readable at the port, so the flush has something to drop
  // rather than racing their arrival.
  ASSERT_EQ(::poll(&arrived, 1, 2000), 1);
  ASSERT_TRUE(line.port.flush_input());
  ASSERT_TRUE(line.pty.write("x"));
  // Only the byte written after the flush arrives.
  EXPECT_EQ(read_text(line.port, 1), "x");
}

// Input not read yet is dropped by the input flush and by the combined one.
// What the port wrote is already with the other side of a pseudo-terminal,
// so no flush takes it back.
TEST(Serial, FlushesDropUnreadInputAndLeaveDeliveredOutput) {
  // Each case pairs a flush member function, called through a member pointer, with whether it
  // should drop pending input.
  struct Case {
    const char* name;
    Status (SerialPort::*flush)();
    bool drops_input;
  };
  const Case cases[] = {{"input", &SerialPort::flush_input, true},
                        {"output", &SerialPort::flush_output, false},
                        {"both", &SerialPort::flush, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line = open_line();
    ASSERT_TRUE(line.pty.write("in"));
    pollfd arrived{line.port.native_handle(), POLLIN, 0};
    // Both polls make sure the input has reached the port and the output has reached the master
    // before the flush runs.
    ASSERT_EQ(::poll(&arrived, 1, 2000), 1);
    ASSERT_TRUE(line.port.write("out"));
    pollfd delivered{line.pty.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&delivered, 1, 2000), 1);

    ASSERT_TRUE((line.port.*c.flush)());
    ASSERT_TRUE(line.pty.write("!"));
    const std::string input = c.drops_input ? "!" : "in!";
    EXPECT_EQ(read_text(line.port, input.size()), input);
    ASSERT_TRUE(line.port.write("."));
    // out. in full shows that no flush took back output already delivered.
    EXPECT_EQ(read_text(line.pty, 4), "out.");
  }
}

TEST(Serial, DrainReturnsOnceTheOutputHasLeft) {
  auto pty = platform::PseudoTerminal::open();
  ASSERT_TRUE(pty);
  auto port = platform::SerialPort::open_path(pty->slave_path());
  ASSERT_TRUE(port);
  const std::string_view frame = "%01#RCSX0000**\r";
  ASSERT_TRUE(port->write(frame));
  // drain waits up to 1000 ms for the written frame to leave.
  EXPECT_TRUE(port->drain(1000));
  std::array<std::byte, 64> buffer{};
  auto read = pty->read(buffer, 1000);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, frame.size());  // drained, not dropped
  port->close();
  // Draining a closed port must fail.
  EXPECT_FALSE(port->drain(1000));
}

TEST(Serial, MasterSeesTheSettingsOfTheSlaveSide) {
  Line line = open_line({.baud = 9600});
  auto seen = line.pty.slave_settings();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->baud, 9600u);
  // Only baud was set, so the remaining fields show the defaults, 8 data bits, no parity and 1
  // stop bit.
  EXPECT_EQ(seen->data_bits, 8);
  EXPECT_EQ(seen->parity, Parity::none);
  EXPECT_EQ(seen->stop_bits, 1);

  // Character formats are taken (a pseudo-terminal shows none of them).
  const SerialSettings other{
      .baud = 115200, .data_bits = 7, .parity = Parity::even, .stop_bits = 2};
  ASSERT_TRUE(line.port.configure(other));
  seen = line.pty.slave_settings();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->baud, 115200u);
  EXPECT_EQ(seen->stop_bits, 2);

  // Odd, mark and space parity must each be accepted.
  for (Parity p : {Parity::odd, Parity::mark, Parity::space}) {
    ASSERT_TRUE(line.port.configure({.baud = 1200, .parity = p}));
  }
  // stop_bits comes back as 1, so each configure applies a whole settings set rather than changing
  // only the fields given.
  ASSERT_TRUE(line.port.configure({.baud = 230400, .rts_cts = true}));
  seen = line.pty.slave_settings();
  EXPECT_EQ(seen->baud, 230400u);
  EXPECT_EQ(seen->stop_bits, 1);
  EXPECT_TRUE(seen->rts_cts);
  EXPECT_TRUE(line.port.set_rts(false)) << "a line without modem lines takes RTS requests";

  // A nonstandard rate, 6 data bits and 3 stop bits are each rejected with EINVAL.
  for (const SerialSettings& bad : {SerialSettings{.baud = 12345}, SerialSettings{.data_bits = 6},
                                    SerialSettings{.stop_bits = 3}}) {
    auto s = line.port.configure(bad);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code, EINVAL);
  }
}

// Reopening the slave after closing it and applying parity settings twice per opening must keep
// succeeding.
TEST(Serial, PseudoTerminalTakesParitySettingsAgainAndAgain) {
  Line line = open_line({.baud = 9600, .parity = Parity::odd});
  line.port.close();
  for (int i = 0; i < 2; ++i) {
    auto again = SerialPort::open_path(line.pty.slave_path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->configure({.baud = 9600, .data_bits = 7, .parity = Parity::odd}));
    EXPECT_TRUE(again->configure({.baud = 9600, .parity = Parity::even}));
  }
}

// kKeepBaud changes stop bits while the rate stays at the 19200 set earlier.
TEST(Serial, KeepBaudChangesTheFormatButNotTheRate) {
  Line line = open_line({.baud = 19200});
  ASSERT_TRUE(line.port.configure({.baud = kKeepBaud, .stop_bits = 2}));
  auto seen = line.pty.slave_settings();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->baud, 19200u);
  EXPECT_EQ(seen->stop_bits, 2);
}

TEST(Serial, ClosingTheClientNeverHangsUpTheMaster) {
  Line line = open_line();
  const std::filesystem::path slave = line.pty.slave_path();
  ASSERT_TRUE(line.port.write("bye"));
  line.port.close();

  // What the client wrote before it closed is still there.
  EXPECT_EQ(read_text(line.pty, 3), "bye");
  std::byte buffer[8];
  // After the client closes, a master read times out instead of reporting a close.
  auto r = line.pty.read(buffer, 30);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timed_out);
  EXPECT_FALSE(r->closed);

  // A later client gets the line again and talks as before.
  auto again = SerialPort::open_path(slave);
  ASSERT_TRUE(again) << again.error().message;
  ASSERT_TRUE(again->write("hi"));
  EXPECT_EQ(read_text(line.pty, 2), "hi");

  // The client sees the simulator going away.
  line.pty.close();
  auto gone = again->read(buffer, 1000);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->closed);
}

// The system hands a freed terminal number to the next pair at once. A
// program that opens its line again after the pair has gone (a manager
// re-opening its port after a hang-up) must find no port, never the line
// of whatever pair took the number.
TEST(Serial, AClosedPseudoTerminalsNameLeadsToNoOtherLine) {
  auto first = PseudoTerminal::open();
  ASSERT_TRUE(first) << first.error().message;
  const std::filesystem::path name = first->slave_path();
  // canonical resolves the name to the actual device, so the reuse check compares devices, not
  // names.
  const std::filesystem::path device = std::filesystem::canonical(name);
  first->close();
  // Closing the pair removes its name, as seen without following links.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name)));

  // Take pairs until one has the freed number (other programs may take
  // it first; a bounded number of tries).
  std::vector<PseudoTerminal> later;
  bool reused = false;
  // At most 64 tries; the loop stops early once a new pair lands on the freed device.
  for (int i = 0; i < 64 && !reused; ++i) {
    auto next = PseudoTerminal::open();
    ASSERT_TRUE(next) << next.error().message;
    reused = std::filesystem::canonical(next->slave_path()) == device;
    // Every pair stays open, so a number it took cannot be freed and handed on again during the
    // test.
    later.push_back(std::move(*next));
  }
  auto stale = SerialPort::open_path(name);
  // Whether or not the number was reused, the old name must fail with ENOENT.
  ASSERT_FALSE(stale) << "the old name opened " << device << (reused ? ", now another pair's" : "");
  EXPECT_EQ(stale.error().code, ENOENT);
  for (const PseudoTerminal& pair : later) {
    EXPECT_NE(pair.slave_path(), name);
    EXPECT_TRUE(SerialPort::open_path(pair.slave_path())) << "each pair's own name still works";
  }
}

TEST(Serial, MissingAndBusyPortsAreReportedAsSuch) {
  // A missing device fails with ENOENT and a message containing "no such port".
  auto missing = SerialPort::open_path("/dev/plcsuite-no-such-tty");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_NE(missing.error().message.find("no such port"), std::string::npos);

  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  const std::string slave = pty->slave_path().string();
  // holding tells the parent that the child has the port open; release tells the child it may
  // exit.
  testsupport::Pipe holding;
  testsupport::Pipe release;
  testsupport::Child holder([&] {
    auto port = SerialPort::open_path(slave);
    if (!port) return 1;
    holding.send();
    release.receive(10000);
    return 0;
  });
  ASSERT_TRUE(holding.receive(10000));
  auto busy = SerialPort::open_path(slave);
  ASSERT_FALSE(busy);
  // A second open while another process holds the port fails with EBUSY and a message containing
  // "busy".
  EXPECT_EQ(busy.error().code, EBUSY);
  EXPECT_NE(busy.error().message.find("busy"), std::string::npos);

  release.send();
  ASSERT_EQ(holder.wait(10000), 0);
  EXPECT_TRUE(SerialPort::open_path(slave)) << "free again once the holder is gone";
}

// Lookup order is environment, then comports.ini, then default. COM4 is set only in the file, COM5
// in both with the environment winning, and COM7 only in the environment.
TEST(Serial, ComNumbersMapThroughEnvironmentThenFileThenDefault) {
  auto pty = PseudoTerminal::open();
  ASSERT_TRUE(pty);
  const std::string slave = pty->slave_path().string();

  ASSERT_TRUE(ensure_dir(config_dir()));
  const auto map = config_dir() / "comports.ini";
  ASSERT_TRUE(profile::write_string(map, "Ports", "COM4", slave));
  ASSERT_TRUE(profile::write_string(map, "Ports", "COM5", "/dev/from-file"));
  setenv("PLCSUITE_COM5", "/dev/from-environment", 1);
  setenv("PLCSUITE_COM7", slave.c_str(), 1);

  EXPECT_EQ(com_port_path(4).value_or(""), slave);
  EXPECT_EQ(com_port_path(5).value_or(""), "/dev/from-environment");
  // The default maps COM n to /dev/ttyS(n-1): COM1 gives ttyS0 and COM15 gives ttyS14. Zero and
  // negative numbers give no path.
  EXPECT_EQ(com_port_path(1).value_or(""), "/dev/ttyS0");
  EXPECT_EQ(com_port_path(15).value_or(""), "/dev/ttyS14");
  EXPECT_FALSE(com_port_path(0));
  EXPECT_FALSE(com_port_path(-3));

  // COM4 through the file and COM7 through the environment both lead to the same slave, which the
  // bytes read back confirm.
  for (int com : {4, 7}) {
    auto port = SerialPort::open_com(com);
    ASSERT_TRUE(port) << port.error().message;
    EXPECT_EQ(port->path(), slave);
    ASSERT_TRUE(port->write("COM" + std::to_string(com)));
    EXPECT_EQ(read_text(*pty, 4), "COM" + std::to_string(com));
  }
  unsetenv("PLCSUITE_COM5");
  unsetenv("PLCSUITE_COM7");
  // With the environment variable gone, the file's value for COM5 shows through.
  EXPECT_EQ(com_port_path(5).value_or(""), "/dev/from-file");
}

TEST(Serial, UsbPortMapsThroughEnvironmentThenFileThenDefault) {
  unsetenv("PLCSUITE_USB");
  ASSERT_TRUE(ensure_dir(config_dir()));
  const auto map = config_dir() / "comports.ini";
  // An empty value in the file counts as unset, so the default /dev/ttyACM0 applies.
  ASSERT_TRUE(profile::write_string(map, "Ports", "USB", ""));
  EXPECT_EQ(usb_port_path().value_or(""), "/dev/ttyACM0");
  ASSERT_TRUE(profile::write_string(map, "Ports", "USB", "/dev/from-file"));
  EXPECT_EQ(usb_port_path().value_or(""), "/dev/from-file");
  setenv("PLCSUITE_USB", "/dev/from-environment", 1);
  EXPECT_EQ(usb_port_path().value_or(""), "/dev/from-environment");
  unsetenv("PLCSUITE_USB");
}

TEST(Serial, HangUpIsSeenWithoutReading) {
  Line line = open_line();
  EXPECT_FALSE(line.port.hung_up());
  ASSERT_TRUE(line.pty.write("x"));
  // hung_up must not mistake pending data for a hang-up; it is checked without reading.
  EXPECT_FALSE(line.port.hung_up()) << "data waiting is no hang-up";
  line.pty.close();
  EXPECT_TRUE(line.port.hung_up());
  line.port.close();
  EXPECT_TRUE(line.port.hung_up()) << "a closed port is no line either";
}

}  // namespace

// A port opened by a name that leads to its device (as a USB adapter's
// name does) counts as gone once the name leads nowhere or elsewhere, or
// the line hangs up; while the name still leads to it, it does not.
TEST(Serial, GoneDeviceIsSeenThroughItsName) {
  namespace fs = std::filesystem;
  // Each row applies one change to the link after the port is opened and states whether
  // device_gone must report it.
  enum class Change { none, name_removed, name_elsewhere, hung_up };
  struct Row {
    const char* what;
    Change change;
    bool gone;
  };
  const Row rows[] = {
      {"still there", Change::none, false},
      {"its name removed", Change::name_removed, true},
      {"its name leads to another device", Change::name_elsewhere, true},
      {"the line hung up", Change::hung_up, true},
  };
  // A symlink in this temporary directory plays the role of a USB adapter's device name.
  const fs::path dir = testsupport::make_temp_dir("gone");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto pty = PseudoTerminal::open();
    ASSERT_TRUE(pty) << pty.error().message;
    // The second pair gives the name_elsewhere row a different device to point the link at.
    auto other = PseudoTerminal::open();
    ASSERT_TRUE(other) << other.error().message;
    const fs::path name = dir / "ttyUSB0";
    // Each row reuses the same link name, so a link left by the previous row is removed first.
    fs::remove(name);
    fs::create_symlink(pty->slave_path(), name);
    auto port = SerialPort::open_path(name);
    ASSERT_TRUE(port) << port.error().message;
    EXPECT_FALSE(port->device_gone());
    switch (row.change) {
      case Change::none:
        // Unread input alone must not count as the device being gone.
        ASSERT_TRUE(pty->write("x"));
        break;
      case Change::name_removed:
        fs::remove(name);
        break;
      case Change::name_elsewhere:
        fs::remove(name);
        fs::create_symlink(other->slave_path(), name);
        break;
      case Change::hung_up:
        pty->close();
        break;
    }
    // The port was opened through the link, so device_gone checks where the name now leads as well
    // as whether the line hung up.
    EXPECT_EQ(port->device_gone(), row.gone);
  }
}
