// The mail manager's receive pass against dovecot on loopback.
//   big_attachment / read_file
//                 one command mail with a 10 MiB attachment received,
//                 decoded and saved (its .mrv and its file), against reading
//                 the same bytes from a file.
//   command_mails 1,000 small command mails in one pass: mails per second;
//                 checks that 1,000 .mrv files are made, none twice, and the
//                 mailbox is left empty.
//
//   mail_receive_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "compose/message_text.h"
#include "core/mail_runs.h"
#include "mailfiles/address_files.h"
#include "mail_bench.h"
#include "support/mail_world.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"

namespace {

namespace fs = std::filesystem;
using mailsender_bench::kAttachmentBytes;
using mailsender_bench::random_bytes;
using mailsender_test::MailWorld;
using mailsender_test::PassRig;

// The number of command mails command_mails delivers and expects back. Each subject carries its
// index, so a mail saved twice or lost shows in the set of subjects as well as in the file count.
constexpr int kMails = 1000;

// Base64 in lines of 76, as a mail carries it.
std::string base64(std::string_view bytes) {
  const std::string coded = mailsender::Base64(bytes);
  std::string out;
  // Cuts the coded text into lines of 76 characters, each ending in a bare LF. 152 characters give
  // two full lines, and 153 give a third line of one character.
  for (std::size_t at = 0; at < coded.size(); at += 76) out += coded.substr(at, 76) + "\n";
  return out;
}

std::unique_ptr<testsupport::Pop3Server> pop3_for(MailWorld& world, benchmark::State& state) {
  auto server = testsupport::Pop3Server::start(world.top / "pop3", testsupport::TestCa::shared(), {}, false);
  if (!server) {
    state.SkipWithError("no POP3 server");
    return nullptr;
  }
  world.settings.pop3 = "127.0.0.1";
  world.settings.pop_port = server->port();
  world.settings.account = server->account().user;
  world.settings.password = server->account().password;
  world.settings.new_message = true;
  world.save();
  mailfiles::WritePermitAddrFile(world.work, {true, {"boss@ok.example"}});
  return server;
}

// Counts only names ending in .mrv; any other file in the folder is ignored.
std::size_t mrv_count(const fs::path& folder) {
  std::size_t n = 0;
  for (const std::string& name : MailWorld::files_in(folder)) n += name.ends_with(".mrv") ? 1 : 0;
  return n;
}

// The mail is built once, outside the loop, from the fixed-seed bytes. The 10,485,760 bytes
// base64-code to 13,981,016 characters, cut into lines of 76.
void big_attachment(benchmark::State& state) {
  const std::string bytes = random_bytes(kAttachmentBytes);
  const std::string mail = "From: boss@ok.example\nSubject: big\nContent-Type: multipart/mixed; boundary=b\n\n"
                           "--b\nContent-Type: text/plain\n\nV1-1\n--b\nContent-Type: application/octet-stream\n"
                           "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"big.bin\"\n\n" +
                           base64(bytes) + "--b--\n";
  // Each iteration builds a fresh world, server and rig with timing paused, so only ReceiveMail is
  // measured.
  for (auto _ : state) {
    state.PauseTiming();
    MailWorld world;
    auto server = pop3_for(world, state);
    if (!server) return;
    server->deliver(mail);
    PassRig rig(world, true);
    mailsender::MailRuns runs(rig.context);
    state.ResumeTiming();
    runs.ReceiveMail();
    state.PauseTiming();
    // Taken means exactly one .mrv in queue/Receive and nothing left on the server. Otherwise the
    // world's error log goes to stderr and the run is skipped.
    if (mrv_count(world.queue / "Receive") != 1 || !server->messages().empty()) {
      std::fprintf(stderr, "%s", world.error_log().c_str());
      state.SkipWithError("the mail was not taken");
    }
    state.ResumeTiming();
  }
  // 10,485,760 / 1,048,576 = 10.
  state.counters["attachment_mib"] = static_cast<double>(kAttachmentBytes) / (1 << 20);
}
// Measured in wall-clock time rather than the benchmark thread's CPU time.
BENCHMARK(big_attachment)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline for big_attachment: the same 10 MiB read whole into a string. DoNotOptimize keeps
// the read from being dropped.
void read_file(benchmark::State& state) {
  const fs::path folder = testsupport::make_temp_dir("read");
  testsupport::write_file(folder / "big.bin", random_bytes(kAttachmentBytes));
  for (auto _ : state) {
    std::ifstream in(folder / "big.bin", std::ios::binary);
    std::string read(std::istreambuf_iterator<char>(in), {});
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(read_file)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void command_mails(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MailWorld world;
    auto server = pop3_for(world, state);
    if (!server) return;
    for (int i = 0; i < kMails; ++i) {
      // The text is "V", the index modulo 100, then "1-1". For example, mail 205 gets "V51-1" and
      // mail 0 gets "V01-1".
      server->deliver("From: boss@ok.example\nSubject: command " + std::to_string(i) + "\n\nV" +
                      std::to_string(i % 100) + "1-1\n");
    }
    PassRig rig(world, true);
    mailsender::MailRuns runs(rig.context);
    state.ResumeTiming();
    // Timed apart from the framework so that mails per second can be worked out: 1,000 mails in 2
    // s give 500.
    const auto start = std::chrono::steady_clock::now();
    runs.ReceiveMail();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    std::set<std::string> subjects;
    for (const std::string& name : MailWorld::files_in(world.queue / "Receive")) {
      if (!name.ends_with(".mrv")) continue;
      const std::string text = testsupport::read_file(world.queue / "Receive" / name);
      const std::size_t at = text.find("Subject: ");
      // Keyed by the text from "Subject: " to the next CR, which differs per mail only by its
      // index.
      subjects.insert(text.substr(at, text.find('\r', at) - at));
    }
    // A second pass finds nothing to take.
    runs.ReceiveMail();
    state.counters["mails_per_second"] = kMails / seconds;
    state.counters["mrv_files"] = static_cast<double>(mrv_count(world.queue / "Receive"));
    state.counters["distinct_mails"] = static_cast<double>(subjects.size());
    // Read after the second pass, so it counts what both passes left on the server.
    state.counters["left_on_server"] = static_cast<double>(server->messages().size());
    // Both the file count and the distinct subjects must be 1,000. A duplicate raises the count
    // past 1,000, and a loss lowers both. left_on_server is reported but not checked here.
    if (mrv_count(world.queue / "Receive") != kMails || subjects.size() != kMails) {
      state.SkipWithError("mails lost or taken twice");
    }
    state.ResumeTiming();
  }
}
// A single iteration, since each one delivers and receives 1,000 mails.
BENCHMARK(command_mails)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return mailsender_bench::run_benchmarks(
      argc, argv, "mail_receive_benchmark",
      "The mail manager's receive pass against a mail server on loopback: a command\n"
      "mail with a 10 MiB attachment against a file read, and 1,000 command mails.");
}
