/*
 * Starts private mail servers for tests and reads back what they received. An openssl-made
 * certificate authority signs a localhost server certificate. An aiosmtpd process stores each SMTP
 * session as a file under its folder, and a dovecot process serves one account's Maildir over
 * POP3. Each server is started through /bin/sh so that its output is appended to a log. It gets a
 * port from free_port and is handed out only once listens_on shows its own pid holding that port
 * and a connection succeeds; up to three ports are tried. Tests then poll the server folders and
 * logs with eventually, and destroying a server stops its process.
 */
#include "testsupport/mail_servers.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "platform/socket.h"
#include "testsupport/environment.h"
#include "testsupport/texts.h"
#include "testsupport/wait.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kOpenssl = "/usr/bin/openssl";
constexpr const char* kDovecot = "/usr/sbin/dovecot";
constexpr const char* kDovecotDh = "/usr/share/dovecot/dh.pem";
// How long a server gets to start listening in each attempt, in milliseconds.
constexpr std::uint32_t kStartWaitMs = 60000;
// The unprivileged owner of the Maildir when the tests run as root.
constexpr unsigned kMailOwnerAsRoot = 65534;

// Starts `program` with its output and errors appended to `log`, holding
// no stream of the test (a test that dies must not keep its runner
// waiting for a pipe).
platform::Result<platform::Process> start_logged(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 const fs::path& log,
                                                 std::vector<std::pair<std::string, std::string>> env = {}) {
  // The shell execs `program` as $0 with the remaining words as its arguments. It appends stdout
  // and stderr to the path in PLCSUITE_SERVER_LOG and reads stdin from /dev/null; passing the path
  // through the environment keeps it out of shell quoting.
  std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" >>\"$PLCSUITE_SERVER_LOG\" 2>&1 </dev/null", program};
  all.insert(all.end(), args.begin(), args.end());
  platform::StartOptions options;
  env.emplace_back("PLCSUITE_SERVER_LOG", log.string());
  options.env = std::move(env);
  return platform::Process::start("/bin/sh", all, options);
}

// ADD_FAILURE marks the test failed without aborting it, so callers check the result and return
// nullptr themselves.
bool have(const char* program, const char* package) {
  if (fs::exists(program)) return true;
  ADD_FAILURE() << program << " is missing: install the Debian package " << package
                << " (scripts/install-deps.sh)";
  return false;
}

// Accepts only exit code 0 within 30 s; a start failure or a timeout (wait giving no value, read
// as -1) counts as not importable.
bool handler_importable() {
  platform::StartOptions options;
  options.background = true;
  auto check = platform::Process::start(kPython, {"-c", "import aiosmtpd"}, options);
  if (check && check->wait(30000).value_or(-1) == 0) return true;
  ADD_FAILURE() << "python3 cannot import aiosmtpd: install the Debian package python3-aiosmtpd "
                   "(scripts/install-deps.sh)";
  return false;
}

// Runs a program to its end; its output goes to `log`.
bool run(const std::string& program, const std::vector<std::string>& args, const fs::path& log) {
  auto process = start_logged(program, args, log);
  if (!process) {
    ADD_FAILURE() << "cannot start " << program << ": " << process.error().message;
    return false;
  }
  // A timeout leaves `code` empty, which value_or turns into -1, so it is reported like a non-zero
  // exit.
  const auto code = process->wait(60000);
  if (code.value_or(-1) != 0) {
    ADD_FAILURE() << program << " failed (" << code.value_or(-1) << "); see " << log;
    return false;
  }
  return true;
}

// Waits until `process` listens on `port` and the port takes connections,
// while the process runs (another test's server may have taken the port).
bool wait_until_listening(platform::Process& process, std::uint16_t port, const std::string& what) {
  const bool up = eventually(
      [&] {
        // A dead process ends the wait early with true; the alive check after the wait tells that
        // apart from success.
        if (!process.alive()) return true;
        // Both checks are needed: the pid check proves that this process owns the listening
        // socket, not another test's server on the same port, and the connect proves it already
        // accepts.
        return listens_on(process.pid(), port) && platform::TcpSocket::connect("127.0.0.1", port, 500).ok();
      },
      kStartWaitMs);
  if (up && process.alive()) return true;
  ADD_FAILURE() << what << " did not come up on port " << port;
  return false;
}

// Does nothing for a process that never started (pid <= 0) or has ended; otherwise it asks the
// process to end and kills it if it has not ended within 15 s.
void stop_process(platform::Process& process) {
  if (process.pid() <= 0 || !process.alive()) return;
  process.terminate();
  if (!process.wait(15000)) {
    process.kill();
    (void)process.wait(15000);
  }
}

// Lets the unprivileged users of a server run as root reach `folder`:
// every folder from the test root down to it may be passed through.
void open_path_for_services(const fs::path& folder) {
  // Walks from `folder` up through its parents, making each one 0711 (passable but not listable by
  // others). It stops after the test root, or at the filesystem root, where parent_path returns
  // the same path. Example: for <root>/pop/home/u it changes u, home, pop and <root>.
  const fs::path root = test_root();
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    ::chmod(at.c_str(), 0711);
    if (at == root || at == at.parent_path()) break;
  }
}

// The mode is set after writing, replacing whatever mode the file was created with.
void write_text(const fs::path& file, const std::string& text, mode_t mode) {
  write_file(file, text);
  ::chmod(file.c_str(), mode);
}

// Splits on '\n' and drops one trailing '\r' per line, so CRLF and LF text give the same lines; a
// last line without '\n' is kept, and a final '\n' adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// --- TestCa -----------------------------------------------------------------

std::unique_ptr<TestCa> TestCa::create(const fs::path& folder) {
  if (!have(kOpenssl, "openssl")) return nullptr;
  fs::create_directories(folder);
  auto ca = std::unique_ptr<TestCa>(new TestCa);
  ca->ca_ = folder / "ca.pem";
  ca->cert_ = folder / "server.pem";
  ca->key_ = folder / "server.key";
  const fs::path ca_key = folder / "ca.key";
  const fs::path csr = folder / "server.csr";
  const fs::path extensions = folder / "server.ext";
  const fs::path log = folder / "openssl.log";
  write_file(extensions,
             "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
             "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n");
  const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                           "-nodes"};
  std::vector<std::string> make_ca = {"req", "-x509", "-days", "2", "-subj", "/CN=plcsuite test CA",
                                      "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                      "keyUsage=critical,keyCertSign,cRLSign", "-keyout",
                                      ca_key.string(), "-out", ca->ca_.string()};
  // The key options go right after "req -x509", giving "req -x509 -newkey ec -pkeyopt
  // ec_paramgen_curve:prime256v1 -nodes -days 2 ..."; -nodes leaves the keys unencrypted so the
  // servers can read them without a passphrase.
  make_ca.insert(make_ca.begin() + 2, ec_key.begin(), ec_key.end());
  std::vector<std::string> make_request = {"req", "-subj", "/CN=localhost", "-keyout",
                                           ca->key_.string(), "-out", csr.string()};
  // Inserted after "req", so the request command also makes a new unencrypted EC key, written to
  // server.key.
  make_request.insert(make_request.begin() + 1, ec_key.begin(), ec_key.end());
  const std::vector<std::string> sign = {"x509", "-req", "-days", "2", "-in", csr.string(), "-CA",
                                         ca->ca_.string(), "-CAkey", ca_key.string(),
                                         "-CAcreateserial", "-extfile", extensions.string(), "-out",
                                         ca->cert_.string()};
  // The order is required: signing needs ca.pem and ca.key from the first run and server.csr from
  // the second, and || stops at the first failure.
  if (!run(kOpenssl, make_ca, log) || !run(kOpenssl, make_request, log) || !run(kOpenssl, sign, log)) {
    return nullptr;
  }
  return ca;
}

const TestCa& TestCa::shared() {
  static std::once_flag once;
  static std::unique_ptr<TestCa> ca;
  // Created once per process under the test root, even with calls from several threads; a failed
  // creation is not retried, so every later call reports the failure again.
  std::call_once(once, [] { ca = create(test_root() / "test-ca"); });
  if (!ca) {
    ADD_FAILURE() << "no test certificate authority";
    // A default TestCa is returned so that callers always get a reference, even after the failure.
    static TestCa none;
    return none;
  }
  return *ca;
}

// --- ReceivedMail -----------------------------------------------------------

std::string ReceivedMail::head() const {
  // Keeps the header block up to and including the last header's CRLF, but not the blank line. For
  // "A: 1\r\n\r\nbody", end is 4 and head is "A: 1\r\n". Without a blank line, the whole data
  // counts as header.
  const std::size_t end = data.find("\r\n\r\n");
  return end == std::string::npos ? data : data.substr(0, end + 2);
}

// Starts after the four-byte separator; without a separator there is no body.
std::string ReceivedMail::body() const {
  const std::size_t end = data.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : data.substr(end + 4);
}

// Compares the name case-insensitively with the text before the colon, at line starts only, and
// returns the first match. Continuation lines (starting with a space or tab) are appended as they
// stand, without the line break, and leading blanks of the joined value are dropped. The result is
// nullopt when no line has the name, and an empty string when its value is blank.
std::optional<std::string> ReceivedMail::header(std::string_view name) const {
  const std::vector<std::string> lines = lines_of(head());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A line must be longer than the name and have ':' right after it, so "Subject" never matches
    // "Subjects: x".
    if (line.size() <= name.size() || line[name.size()] != ':') continue;
    if (!std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      continue;
    }
    std::string value = line.substr(name.size() + 1);
    while (i + 1 < lines.size() && !lines[i + 1].empty() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) {
      value += lines[++i];
    }
    // Example: "Subject:  hi" gives value "  hi" and returns "hi"; trailing blanks are kept.
    const std::size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first);
  }
  return std::nullopt;
}

// --- SmtpServer -------------------------------------------------------------

std::unique_ptr<SmtpServer> SmtpServer::start(const fs::path& folder, SmtpTls tls, const TestCa* ca) {
  // Both python3 and the aiosmtpd module must be present; otherwise the test is failed and nullptr
  // returned.
  if (!have(kPython, "python3") || !handler_importable()) return nullptr;
  // When no CA is given, a TLS mode falls back to the process-wide TestCa.
  if (tls != SmtpTls::none && ca == nullptr) ca = &TestCa::shared();
  fs::create_directories(folder / "messages");
  // Up to three ports are tried, since a port from free_port is only free when it is asked for,
  // and another test may take it before aiosmtpd binds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint16_t port = free_port();
    std::vector<std::string> args = {"-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(port),
                                     "-c", "plcsuite_smtp_handler.Handler"};
    // STARTTLS uses --tlscert and --tlskey, implicit TLS uses --smtpscert and --smtpskey, both
    // with the CA's server files; SmtpTls::none adds neither.
    if (tls == SmtpTls::starttls) {
      args.insert(args.end(), {"--tlscert", ca->server_cert().string(), "--tlskey", ca->server_key().string()});
    } else if (tls == SmtpTls::implicit) {
      args.insert(args.end(), {"--smtpscert", ca->server_cert().string(), "--smtpskey",
                               ca->server_key().string()});
    }
    args.push_back(folder.string());
    // The handler module is found through PYTHONPATH, and PYTHONDONTWRITEBYTECODE keeps Python
    // from writing bytecode files next to it.
    auto process = start_logged(kPython, args, folder / "aiosmtpd.log",
                                {{"PYTHONPATH", PLCSUITE_SMTP_HANDLER_DIR}, {"PYTHONDONTWRITEBYTECODE", "1"}});
    if (!process) {
      ADD_FAILURE() << "cannot start aiosmtpd: " << process.error().message;
      return nullptr;
    }
    // Makes the same test as wait_until_listening, inline, so that a failed attempt is not itself
    // reported and the next port can still be tried.
    const bool up = eventually(
        [&] {
          return !process->alive() ||
                 (listens_on(process->pid(), port) && platform::TcpSocket::connect("127.0.0.1", port, 500).ok());
        },
        kStartWaitMs);
    if (up && process->alive()) {
      return std::unique_ptr<SmtpServer>(new SmtpServer(folder, port, std::move(*process)));
    }
    // A server that died or never listened is stopped before the next port is tried.
    stop_process(*process);
  }
  ADD_FAILURE() << "aiosmtpd did not come up; see " << folder / "aiosmtpd.log";
  return nullptr;
}

SmtpServer::~SmtpServer() { stop(); }

void SmtpServer::stop() { stop_process(process_); }

// Writes the rules, one per line, to a temporary file and renames it over script.txt, so a reader
// of script.txt finds either the old script or the whole new one, never a partly written file.
void SmtpServer::script(const std::vector<std::string>& rules) const {
  std::string text;
  for (const std::string& rule : rules) text += rule + "\n";
  write_file(folder_ / "script.txt.tmp", text);
  fs::rename(folder_ / "script.txt.tmp", folder_ / "script.txt");
}

// Each .msg file holds envelope lines ("HELO x", "MAIL FROM x", "RCPT TO x") up to the first empty
// line, then the message data. Files are read in sorted name order, and a missing messages folder
// gives an empty list through ec.
std::vector<ReceivedMail> SmtpServer::messages() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_ / "messages", ec)) {
    if (entry.path().extension() == ".msg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<ReceivedMail> mails;
  for (const fs::path& file : files) {
    const std::string raw = read_file(file);
    ReceivedMail mail;
    std::size_t at = 0;
    for (;;) {
      const std::size_t end = raw.find('\n', at);
      // If there is no blank line, whatever follows the last '\n' becomes the data.
      if (end == std::string::npos) break;
      const std::string line = raw.substr(at, end - at);
      at = end + 1;
      if (line.empty()) break;
      // rfind(..., 0) tests for a prefix, and substr skips the keyword and its space; for example,
      // "RCPT TO a@b" gives "a@b". Other lines are ignored.
      if (line.rfind("HELO ", 0) == 0) mail.helo = line.substr(5);
      if (line.rfind("MAIL FROM ", 0) == 0) mail.mail_from = line.substr(10);
      if (line.rfind("RCPT TO ", 0) == 0) mail.rcpt_to.push_back(line.substr(8));
    }
    mail.data = raw.substr(at);
    mails.push_back(std::move(mail));
  }
  return mails;
}

std::vector<std::string> SmtpServer::refusals() const {
  std::vector<std::string> lines;
  std::error_code ec;
  if (!fs::exists(folder_ / "refusals.txt", ec)) return lines;
  const std::string text = read_file(folder_ / "refusals.txt");
  // Gives one entry per '\n'-ended line; text after the last '\n' is left out, and a missing file
  // gives no lines.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

bool SmtpServer::wait_for_messages(std::size_t count, std::uint32_t timeout_ms) const {
  // Each poll reads every message file again; the wait succeeds once at least `count` messages are
  // stored.
  return eventually([&] { return messages().size() >= count; }, timeout_ms);
}

bool SmtpServer::wait_for_hold(std::uint32_t timeout_ms) const {
  // True once an entry named "holding" appears in the server folder within the timeout.
  return eventually([&] { return fs::exists(folder_ / "holding"); }, timeout_ms);
}

bool SmtpServer::release_hold() const {
  // The handler reads the FIFO for as long as it holds, so an open that
  // finds no reader means nothing is held.
  const int fifo = ::open((folder_ / "release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // O_NONBLOCK makes the open fail at once, instead of blocking, when the FIFO has no reader or
  // does not exist; both cases give false.
  if (fifo < 0) return false;
  const bool written = ::write(fifo, "go", 2) == 2;
  ::close(fifo);
  return written;
}

// --- Pop3Server -------------------------------------------------------------

std::unique_ptr<Pop3Server> Pop3Server::start(const fs::path& folder, const TestCa& ca,
                                              const Account& account, bool tls) {
  // Lays out the run, state, log, tls and home folders, a Maildir for the one account and a PLAIN
  // passwd-file. It then writes a dovecot.conf naming those paths and starts dovecot in the
  // foreground (-F), trying up to three port choices.
  if (!have(kDovecot, "dovecot-pop3d") || !have(kDovecotDh, "dovecot-core")) return nullptr;
  auto server = std::unique_ptr<Pop3Server>(new Pop3Server);
  server->folder_ = folder;
  server->account_ = account;
  // Decides who owns the mail. As root, the Maildir goes to kMailOwnerAsRoot and the path to it is
  // opened up; as any other user, dovecot is told to run its services as that user.
  server->as_root_ = ::geteuid() == 0;
  const bool as_root = server->as_root_;
  for (const char* sub : {"run", "state", "log", "tls", "home"}) fs::create_directories(folder / sub);
  server->maildir_ = folder / "home" / account.user / "Maildir";
  for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(server->maildir_ / sub);

  // The server reads its own copy of the certificate and key.
  fs::copy_file(ca.server_cert(), folder / "tls" / "server.pem", fs::copy_options::overwrite_existing);
  fs::copy_file(ca.server_key(), folder / "tls" / "server.key", fs::copy_options::overwrite_existing);
  // A single passwd-file entry "user:{PLAIN}password::::::", read by the passdb below with
  // scheme=PLAIN.
  write_text(folder / "passwd", account.user + ":{PLAIN}" + account.password + "::::::\n", 0644);

  unsigned uid = ::geteuid();
  unsigned gid = ::getegid();
  std::string users;
  if (as_root) {
    uid = gid = kMailOwnerAsRoot;
    const fs::path home = folder / "home" / account.user;
    // Only the home and Maildir folders are given away; the folders above them stay the test's and
    // are only made passable.
    for (const fs::path& at : {home, server->maildir_, server->maildir_ / "new",
                               server->maildir_ / "cur", server->maildir_ / "tmp"}) {
      ::chown(at.c_str(), uid, gid);
    }
    open_path_for_services(home);
    open_path_for_services(folder / "run");
  } else {
    const passwd* me = ::getpwuid(uid);
    const group* my_group = ::getgrgid(gid);
    // Without names for the uid and gid, the configuration cannot name the users, so start gives
    // up.
    if (me == nullptr || my_group == nullptr) {
      ADD_FAILURE() << "cannot name the running user for dovecot";
      return nullptr;
    }
    const std::string user = me->pw_name;
    // Makes dovecot's internal and login users the running user, and gives anvil an empty chroot;
    // pop3-login gets the same below when not running as root.
    users = "default_internal_user = " + user + "\ndefault_internal_group = " + my_group->gr_name +
            "\ndefault_login_user = " + user +
            "\nservice anvil {\n  chroot =\n}\nservice auth-worker {\n  user = " + user + "\n}\n";
  }

  for (int attempt = 0; attempt < 3; ++attempt) {
    server->port_ = free_port();
    server->tls_port_ = tls ? free_port() : 0;
    // Equal ports end the attempt. That happens when both draws give the same port, or, without
    // TLS, when free_port fails with 0, which tls_port_ already is.
    if (server->port_ == server->tls_port_) continue;
    const std::string f = folder.string();
    // ssl_cert and ssl_key are written even with ssl = no. Without TLS, the pop3s listener gets
    // port 0 so that it does not listen.
    std::string config =
        "# a private POP3 server for one test\n"
        "base_dir = " + f + "/run\n"
        "state_dir = " + f + "/state\n"
        "log_path = " + f + "/log/dovecot.log\n"
        "info_log_path = " + f + "/log/dovecot.log\n"
        "protocols = pop3\n"
        "listen = 127.0.0.1\n"
        + std::string(tls ? "ssl = yes\n" : "ssl = no\n") +
        "ssl_cert = <" + f + "/tls/server.pem\n"
        "ssl_key = <" + f + "/tls/server.key\n"
        "ssl_dh = <" + kDovecotDh + "\n"
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain\n"
        "auth_verbose = yes\n"
        "auth_failure_delay = 0\n"
        "mail_location = maildir:~/Maildir\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + f + "/passwd\n}\n"
        "userdb {\n  driver = static\n  args = uid=" + std::to_string(uid) + " gid=" +
        std::to_string(gid) + " home=" + f + "/home/%u\n}\n"
        "service pop3-login {\n"
        "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " + std::to_string(server->port_) + "\n  }\n" +
        (tls ? "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " + std::to_string(server->tls_port_) +
                   "\n    ssl = yes\n  }\n"
             : std::string("  inet_listener pop3s {\n    port = 0\n  }\n")) +
        (as_root ? "" : "  chroot =\n") + "}\n" + users;
    write_text(folder / "dovecot.conf", config, 0644);
    auto process = start_logged(kDovecot, {"-F", "-c", (folder / "dovecot.conf").string()},
                                folder / "log" / "dovecot.out");
    if (!process) {
      ADD_FAILURE() << "cannot start dovecot: " << process.error().message;
      return nullptr;
    }
    // The process is stored before waiting, so that stop_process and, after success, the
    // destructor act on it.
    server->process_ = std::move(*process);
    // Both listeners must come up; a POP3S failure also ends this attempt, and dovecot is stopped
    // before the next ports.
    if (wait_until_listening(server->process_, server->port_, "dovecot") &&
        (!tls || wait_until_listening(server->process_, server->tls_port_, "dovecot (POP3S)"))) {
      return server;
    }
    stop_process(server->process_);
  }
  ADD_FAILURE() << "dovecot did not come up; see " << folder / "log";
  return nullptr;
}

Pop3Server::~Pop3Server() { stop_process(process_); }

// Writes the message into Maildir/tmp and renames it into new, so the server never lists a
// half-written file. Names join the time in seconds, the pid and a process-wide atomic counter,
// e.g. "<seconds>.P1234Q1.plcsuite", so calls from several threads get distinct names.
void Pop3Server::deliver(std::string_view raw) const {
  static std::atomic<int> serial{0};
  const std::string name = std::to_string(::time(nullptr)) + ".P" + std::to_string(::getpid()) + "Q" +
                           std::to_string(++serial) + ".plcsuite";
  const fs::path temporary = maildir_ / "tmp" / name;
  write_file(temporary, std::string(raw));
  // As root, the file is given to the mail owner before it appears in new.
  if (as_root_) ::chown(temporary.c_str(), kMailOwnerAsRoot, kMailOwnerAsRoot);
  fs::rename(temporary, maildir_ / "new" / name);
}

std::vector<std::string> Pop3Server::messages() const {
  // The server renames a message's file as it marks it and removes it on
  // expunge, so a file may be gone between the listing and its reading:
  // the listing is then taken again.
  constexpr int kListings = 100;
  for (int listing = 0; listing < kListings; ++listing) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(maildir_ / sub, ec)) files.push_back(entry.path());
    }
    // Sorting whole paths puts every cur file before every new one, each group in name order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> mails;
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      // A file that vanished stops this pass; the count then differs from the listing, and the
      // folders are listed again.
      if (!in) break;
      std::ostringstream bytes;
      bytes << in.rdbuf();
      mails.push_back(bytes.str());
    }
    // Only a pass that read every listed file counts; after 100 passes with changes, the method
    // throws.
    if (mails.size() == files.size()) return mails;
  }
  throw std::runtime_error("the Maildir of " + folder_.string() + " kept changing while it was read");
}

std::string Pop3Server::log() const {
  std::error_code ec;
  // A missing log reads as empty, so the counts are 0 before dovecot writes anything.
  if (!fs::exists(folder_ / "log" / "dovecot.log", ec)) return {};
  return read_file(folder_ / "log" / "dovecot.log");
}

// Counts over the whole log since start, so logins from earlier in the same test are included.
int Pop3Server::accepted_logins() const { return count_of(log(), "Login: user=<"); }

int Pop3Server::refused_logins() const {
  const std::string text = log();
  // Both a wrong password and an unknown user count as refused.
  return count_of(text, "Password mismatch") + count_of(text, "unknown user");
}

bool Pop3Server::wait_for_logins(int accepted, int refused, std::uint32_t timeout_ms) const {
  // Each poll rereads the whole log; it succeeds once both counts are at least the given ones.
  return eventually([&] { return accepted_logins() >= accepted && refused_logins() >= refused; }, timeout_ms);
}

}  // namespace testsupport
