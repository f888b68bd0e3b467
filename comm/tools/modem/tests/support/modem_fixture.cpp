/*
 * Gives each test its own install folder, announced through PLCSUITE_INSTALL_DIR. COM 1 to 15 are
 * all pointed at a path that does not exist, and the core's message files are copied in from next
 * to the built programs. make_usable then points one COM variable at a fresh pseudo-terminal,
 * which stays open in ports_ until the fixture goes. The settings and book files live in the
 * install folder.
 */
#include "modem_fixture.h"

#include <cstdlib>

#include "book/book_records.h"
#include "platform/profile.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace modem_test {

void ModemFixture::SetUp() {
  install_ = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", install_.c_str(), 1);
  // Each COM variable is set, so no port resolves to a real device unless make_usable is called
  // for it.
  for (int n = 1; n <= 15; ++n) {
    const std::string name = "PLCSUITE_COM" + std::to_string(n);
    ::setenv(name.c_str(), "/nonexistent/plcsuite-tty", 1);
  }
  // The core's message files, for the texts of its result codes.
  const std::filesystem::path built = std::filesystem::path(testsupport::built_program("x")).parent_path();
  for (const char* file : {"Japanese/commresJpn.msg", "English/commresEng.msg"}) {
    std::filesystem::create_directories((install_ / file).parent_path());
    std::filesystem::copy_file(built / file, install_ / file);
  }
}

void ModemFixture::make_usable(int com) {
  auto terminal = platform::PseudoTerminal::open();
  ASSERT_TRUE(terminal);
  const std::string name = "PLCSUITE_COM" + std::to_string(com);
  ::setenv(name.c_str(), terminal.value().slave_path().c_str(), 1);
  // The terminal is kept in ports_ so its slave path stays open for the rest of the test.
  ports_[com] = std::move(terminal.value());
}

void ModemFixture::write_settings(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    // Each LF gets a CR before it: "a\nb" is written as "a\r\nb". A CR already in the text is kept
    // as it is.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  testsupport::write_file(settings_file(), crlf);
}

std::string ModemFixture::settings_value(const std::string& section, const std::string& key) const {
  return platform::profile::get_string(settings_file(), section, key, "<none>");
}

std::filesystem::path ModemFixture::settings_file() const { return install_ / "KELM_QORCOMM.INI"; }
std::filesystem::path ModemFixture::book_file() const { return install_ / modem::kBookFileName; }

}  // namespace modem_test
