#include "platform/serial.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "io_wait.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace platform {
namespace {

constexpr int kMaxComNumber = 256;
constexpr const char* kComMapFile = "comports.ini";
constexpr const char* kComMapSection = "Ports";

// Pseudo-terminal slaves (/dev/pts/N) have these character-device majors.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

struct BaudRate {
  std::uint32_t baud;
  speed_t code;
};

constexpr std::array<BaudRate, 14> kBaudRates{{
    {110, B110},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
}};

std::optional<speed_t> speed_code(std::uint32_t baud) {
  for (const BaudRate& b : kBaudRates) {
    if (b.baud == baud) return b.code;
  }
  return std::nullopt;
}

std::uint32_t baud_of(speed_t code) {
  for (const BaudRate& b : kBaudRates) {
    if (b.code == code) return b.baud;
  }
  return 0;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool is_pty_slave(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}

// Raw mode: bytes pass unchanged, nothing is echoed or interpreted, and a
// read returns at once with whatever is there (the waiting is done by poll).
void make_raw(termios& tio) {
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

// Sets or clears one modem-control line. A line without such lines (a
// pseudo-terminal) has nothing to set, which is not a failure.
Status set_modem_line(int fd, int bit, bool on, const char* name) {
  if (fd < 0) return make_error("port is not open", EBADF);
  if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return {};
  if (errno == ENOTTY || errno == EINVAL) return {};
  return system_error(std::string("cannot set ") + name, errno);
}

Result<IoResult> read_some(int fd, std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  if (fd < 0) return make_error("port is not open", EBADF);
  IoResult result;
  if (buffer.empty()) return result;
  const int revents = io::wait_for(fd, POLLIN, timeout_ms);
  if (revents < 0) return system_error("cannot wait for the port", errno);
  if (revents == 0) {
    result.timed_out = true;
    return result;
  }
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      result.bytes = static_cast<std::size_t>(n);
    } else if (n == 0) {
      result.closed = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      result.timed_out = (revents & (POLLHUP | POLLERR)) == 0;
      result.closed = !result.timed_out;
    } else if (errno == EIO) {
      // The other side of the line is gone (a pseudo-terminal's peer closed).
      result.closed = true;
    } else {
      return system_error("cannot read from the port", errno);
    }
    return result;
  }
}

Result<std::size_t> write_all(int fd, std::span<const std::byte> data, std::uint32_t timeout_ms) {
  if (fd < 0) return make_error("port is not open", EBADF);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return system_error("cannot write to the port", errno);
    const int revents = io::wait_for(fd, POLLOUT, timeout_ms);
    if (revents < 0) return system_error("cannot wait for the port", errno);
    if (revents == 0) {
      return make_error("the port took no data for " + std::to_string(timeout_ms) + " ms",
                        ETIMEDOUT);
    }
  }
  return done;
}

// A pair's slave path is a link of its own, in a new folder of the
// temporary folder open to this user only, and it goes when the pair
// closes. The system gives a freed terminal's number (/dev/pts/N) to the
// next pair at once, so a program that opened its line again by that
// number after the pair had gone (a manager re-opening its port after a
// hang-up) would take hold of another pair's line; by the link it finds no
// port instead.
constexpr const char* kPtyLinkFolderPrefix = "pty-";
constexpr const char* kPtyLinkName = "tty";

// Without a temporary folder to write to, the device's own name serves.
std::optional<std::filesystem::path> make_private_link(const std::filesystem::path& device) {
  std::error_code ec;
  const std::filesystem::path base = temp_dir();
  std::filesystem::create_directories(base, ec);
  std::string folder = (base / (std::string(kPtyLinkFolderPrefix) + "XXXXXX")).string();
  if (::mkdtemp(folder.data()) == nullptr) return std::nullopt;
  const std::filesystem::path link = std::filesystem::path(folder) / kPtyLinkName;
  std::filesystem::create_symlink(device, link, ec);
  if (ec) {
    std::filesystem::remove_all(folder, ec);
    return std::nullopt;
  }
  return link;
}

void remove_private_link(const std::filesystem::path& slave) {
  const std::filesystem::path folder = slave.parent_path();
  if (slave.filename() != kPtyLinkName ||
      !folder.filename().string().starts_with(kPtyLinkFolderPrefix)) {
    return;  // the device's own name
  }
  std::error_code ec;
  std::filesystem::remove(slave, ec);
  std::filesystem::remove(folder, ec);
}

std::span<const std::byte> as_bytes(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

namespace {

// Where a port named `name` ("COM3", "USB") leads, and what said so.
struct MappedPort {
  std::filesystem::path device;
  std::string origin;  // the variable or file that mapped it; empty: the default
};

Result<MappedPort> map_port(const std::string& name, const std::string& variable,
                            const std::filesystem::path& fallback) {
  if (const char* v = std::getenv(variable.c_str()); v != nullptr && *v != '\0') {
    return MappedPort{std::filesystem::path(v), variable};
  }
  if (auto trusted = check_config_dir(config_dir()); !trusted) return trusted.error();
  const std::filesystem::path map = config_dir() / kComMapFile;
  auto mapped = profile::read_value(map, kComMapSection, name);
  if (!mapped) return mapped.error();
  if (mapped->has_value() && !(*mapped)->empty()) {
    return MappedPort{std::filesystem::path(**mapped), "[" + std::string(kComMapSection) + "] " + name + " of " +
                                                           map.string()};
  }
  return MappedPort{fallback, {}};
}

Result<MappedPort> map_com_port(int com_number) {
  if (com_number < 1 || com_number > kMaxComNumber) {
    return make_error("invalid COM port number " + std::to_string(com_number), EINVAL);
  }
  const std::string name = "COM" + std::to_string(com_number);
  return map_port(name, "PLCSUITE_" + name, "/dev/ttyS" + std::to_string(com_number - 1));
}

Result<MappedPort> map_usb_port() { return map_port("USB", "PLCSUITE_USB", "/dev/ttyACM0"); }

std::string describe(const std::string& name, const Result<MappedPort>& mapped) {
  if (!mapped) return name + " (" + mapped.error().message + ")";
  std::string text = name + " (" + mapped->device.string();
  if (!mapped->origin.empty()) text += ", set by " + mapped->origin;
  return text + ")";
}

}  // namespace

Result<std::filesystem::path> com_port_path(int com_number) {
  auto mapped = map_com_port(com_number);
  if (!mapped) return mapped.error();
  return mapped->device;
}

std::string describe_com_port(int com_number) {
  return describe("COM" + std::to_string(com_number), map_com_port(com_number));
}

bool SerialPort::hung_up() const {
  if (fd_ < 0) return true;
  const int revents = io::wait_for(fd_, 0, 0);
  return revents < 0 || (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialPort::device_gone() const {
  if (hung_up()) return true;
  struct stat open_device {};
  if (::fstat(fd_, &open_device) != 0) return true;
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
  return named.st_rdev != open_device.st_rdev || named.st_ino != open_device.st_ino ||
         named.st_dev != open_device.st_dev;
}

Result<std::filesystem::path> usb_port_path() {
  auto mapped = map_usb_port();
  if (!mapped) return mapped.error();
  return mapped->device;
}

std::string describe_usb_port() { return describe("USB", map_usb_port()); }

Result<SerialPort> SerialPort::open_com(int com_number) {
  auto path = com_port_path(com_number);
  if (!path) return path.error();
  return open_path(*path);
}

Result<SerialPort> SerialPort::open_path(const std::filesystem::path& device) {
  const std::string name = device.string();
  SerialPort port;
  port.path_ = device;
  port.fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (port.fd_ < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENXIO || e == ENODEV)
      return make_error("no such port: " + name, ENOENT);
    if (e == EBUSY) return make_error("port " + name + " is busy (used by another program)", EBUSY);
    return system_error("cannot open port " + name, e);
  }
  if (!::isatty(port.fd_)) return make_error(name + " is not a serial port", ENOTTY);
  // Only one program drives a line. The lock covers programs of this suite
  // (root included); TIOCEXCL keeps out other programs as well.
  if (::flock(port.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return make_error("port " + name + " is busy (used by another program)", EBUSY);
    return system_error("cannot lock port " + name, errno);
  }
  // Not on a pseudo-terminal: its master keeps the slave open, so the flag
  // would outlive a client that crashed and lock out every later one.
  if (!is_pty_slave(port.fd_)) port.exclusive_ = ::ioctl(port.fd_, TIOCEXCL) == 0;

  termios tio{};
  if (::tcgetattr(port.fd_, &tio) != 0)
    return system_error("cannot read the settings of " + name, errno);
  make_raw(tio);
  if (::tcsetattr(port.fd_, TCSANOW, &tio) != 0) {
    return system_error("cannot set up port " + name, errno);
  }
  return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusive_(std::exchange(other.exclusive_, false)),
      path_(std::move(other.path_)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    exclusive_ = std::exchange(other.exclusive_, false);
    path_ = std::move(other.path_);
  }
  return *this;
}

SerialPort::~SerialPort() {
  close();
}

void SerialPort::close() {
  if (fd_ < 0) return;
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  // A real line drops what is still queued rather than holding the close
  // until a stalled line drains. On a pseudo-terminal the queued output is
  // already with the peer and must stay there.
  if (!is_pty_slave(fd_)) ::tcflush(fd_, TCIOFLUSH);
  close_fd(fd_);
  exclusive_ = false;
}

Status SerialPort::configure(const SerialSettings& settings) {
  if (fd_ < 0) return make_error("port is not open", EBADF);
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return system_error("cannot read the port settings", errno);
  const auto speed = settings.baud == kKeepBaud ? std::optional<speed_t>(::cfgetospeed(&tio))
                                                : speed_code(settings.baud);
  if (!speed) return make_error("unsupported baud rate " + std::to_string(settings.baud), EINVAL);
  if (settings.data_bits != 7 && settings.data_bits != 8) {
    return make_error("unsupported number of data bits " + std::to_string(settings.data_bits),
                      EINVAL);
  }
  if (settings.stop_bits != 1 && settings.stop_bits != 2) {
    return make_error("unsupported number of stop bits " + std::to_string(settings.stop_bits),
                      EINVAL);
  }

  make_raw(tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // A pseudo-terminal has no character framing: the kernel drops data bits
  // and parity, and the C library then reports the whole change as refused
  // once the terminal had parity asked for before. It is given none.
  const bool framed = !is_pty_slave(fd_);
  tio.c_cflag |= settings.data_bits == 7 && framed ? CS7 : CS8;
  switch (framed ? settings.parity : Parity::none) {
    case Parity::none:
      break;
    case Parity::odd:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case Parity::even:
      tio.c_cflag |= PARENB;
      break;
    case Parity::mark:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::space:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (settings.parity != Parity::none && framed) tio.c_iflag |= INPCK;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  if (settings.rts_cts) tio.c_cflag |= CRTSCTS;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
    return system_error("cannot set the baud rate", errno);
  }
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
    return system_error("cannot apply the port settings", errno);

  // tcsetattr succeeds when any of the changes took; check what matters.
  // A pseudo-terminal has no character framing and always reads back as
  // eight bits without parity.
  termios now{};
  if (::tcgetattr(fd_, &now) != 0) return system_error("cannot read the port settings", errno);
  const tcflag_t format = framed ? (CSIZE | PARENB | PARODD | CSTOPB) : CSTOPB;
  if (::cfgetospeed(&now) != *speed || (now.c_cflag & format) != (tio.c_cflag & format)) {
    return make_error("the port does not take these settings", EINVAL);
  }

  // With hardware flow control the driver moves RTS itself.
  if (!settings.rts_cts) {
    if (auto s = set_rts(settings.rts); !s) return s;
  }
  return set_dtr(settings.dtr);
}

Status SerialPort::set_rts(bool on) {
  return set_modem_line(fd_, TIOCM_RTS, on, "RTS");
}

Status SerialPort::set_dtr(bool on) {
  return set_modem_line(fd_, TIOCM_DTR, on, "DTR");
}

Result<std::size_t> SerialPort::write(std::span<const std::byte> data, std::uint32_t timeout_ms) {
  return write_all(fd_, data, timeout_ms);
}

Result<std::size_t> SerialPort::write(std::string_view text, std::uint32_t timeout_ms) {
  return write_all(fd_, as_bytes(text), timeout_ms);
}

Result<IoResult> SerialPort::read(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  return read_some(fd_, buffer, timeout_ms);
}

Status SerialPort::flush_input() {
  if (fd_ < 0) return make_error("port is not open", EBADF);
  if (::tcflush(fd_, TCIFLUSH) != 0) return system_error("cannot flush the port", errno);
  return {};
}

Status SerialPort::flush_output() {
  if (fd_ < 0) return make_error("port is not open", EBADF);
  if (::tcflush(fd_, TCOFLUSH) != 0) return system_error("cannot flush the port", errno);
  return {};
}

Status SerialPort::flush() {
  if (fd_ < 0) return make_error("port is not open", EBADF);
  if (::tcflush(fd_, TCIOFLUSH) != 0) return system_error("cannot flush the port", errno);
  return {};
}

Status SerialPort::drain(std::uint32_t timeout_ms) {
  if (fd_ < 0) return make_error("port is not open", EBADF);
  // tcdrain() would wait without limit when flow control holds the line, so
  // the output queue is watched instead.
  const std::uint32_t start = tick_count();
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return system_error("cannot query the port", errno);
    if (queued <= 0) return {};
    if (ticks_since(start) >= timeout_ms) {
      return make_error("the port did not send its output in time", ETIMEDOUT);
    }
    sleep_ms(1);
  }
}

Result<PseudoTerminal> PseudoTerminal::open() {
  PseudoTerminal pty;
  pty.master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master_fd_ < 0) return system_error("cannot open a pseudo-terminal", errno);
  if (::grantpt(pty.master_fd_) != 0 || ::unlockpt(pty.master_fd_) != 0) {
    return system_error("cannot unlock the pseudo-terminal", errno);
  }
  char name[128] = {};
  if (::ptsname_r(pty.master_fd_, name, sizeof name) != 0) {
    return system_error("cannot name the pseudo-terminal", errno);
  }
  pty.slave_path_ = name;
  if (auto link = make_private_link(name)) pty.slave_path_ = *link;
  const int flags = ::fcntl(pty.master_fd_, F_GETFL);
  if (flags < 0 || ::fcntl(pty.master_fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return system_error("cannot set up the pseudo-terminal", errno);
  }
  pty.slave_keep_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty.slave_keep_fd_ < 0) return system_error(std::string("cannot open ") + name, errno);
  // Like a serial line until the client sets it up: no echo, no line editing.
  termios tio{};
  if (::tcgetattr(pty.slave_keep_fd_, &tio) != 0)
    return system_error("cannot read pseudo-terminal settings", errno);
  make_raw(tio);
  if (::tcsetattr(pty.slave_keep_fd_, TCSANOW, &tio) != 0) {
    return system_error("cannot set up the pseudo-terminal", errno);
  }
  return pty;
}

PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : master_fd_(std::exchange(other.master_fd_, -1)),
      slave_keep_fd_(std::exchange(other.slave_keep_fd_, -1)),
      slave_path_(std::exchange(other.slave_path_, {})) {}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
  if (this != &other) {
    close();
    master_fd_ = std::exchange(other.master_fd_, -1);
    slave_keep_fd_ = std::exchange(other.slave_keep_fd_, -1);
    slave_path_ = std::exchange(other.slave_path_, {});
  }
  return *this;
}

PseudoTerminal::~PseudoTerminal() {
  close();
}

void PseudoTerminal::close() {
  // The name goes first: once the master is closed, the number may belong
  // to another pair.
  if (master_fd_ >= 0) remove_private_link(slave_path_);
  close_fd(slave_keep_fd_);
  close_fd(master_fd_);
}

Result<std::size_t> PseudoTerminal::write(std::span<const std::byte> data,
                                          std::uint32_t timeout_ms) {
  return write_all(master_fd_, data, timeout_ms);
}

Result<std::size_t> PseudoTerminal::write(std::string_view text, std::uint32_t timeout_ms) {
  return write_all(master_fd_, as_bytes(text), timeout_ms);
}

Result<IoResult> PseudoTerminal::read(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  return read_some(master_fd_, buffer, timeout_ms);
}

Result<SerialSettings> PseudoTerminal::slave_settings() const {
  // The line settings belong to the terminal, not to a descriptor: the
  // descriptor kept open here sees what the client set on its own.
  if (slave_keep_fd_ < 0) return make_error("pseudo-terminal is not open", EBADF);
  termios tio{};
  if (::tcgetattr(slave_keep_fd_, &tio) != 0)
    return system_error("cannot read pseudo-terminal settings", errno);
  SerialSettings s;
  s.baud = baud_of(::cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      s.data_bits = 5;
      break;
    case CS6:
      s.data_bits = 6;
      break;
    case CS7:
      s.data_bits = 7;
      break;
    default:
      s.data_bits = 8;
      break;
  }
  if ((tio.c_cflag & PARENB) == 0) {
    s.parity = Parity::none;
  } else if (tio.c_cflag & CMSPAR) {
    s.parity = (tio.c_cflag & PARODD) ? Parity::mark : Parity::space;
  } else {
    s.parity = (tio.c_cflag & PARODD) ? Parity::odd : Parity::even;
  }
  s.stop_bits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  s.rts_cts = (tio.c_cflag & CRTSCTS) != 0;
  return s;
}

}  // namespace platform
