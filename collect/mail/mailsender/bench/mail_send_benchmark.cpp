// The mail manager's send pass against aiosmtpd on loopback.
//   drain_queue   10,000 send-mail files (200 names a second for 50
//                 seconds, made by the encoder) sent in one pass: mails per
//                 second; checks that all arrive, none stays queued or in
//                 Retry/, and no Message-ID comes twice.
//   big_attachment / copy_file
//                 one mail with a 10 MiB attachment, composed and sent,
//                 against copying the same file: time, and the peak of the
//                 process's resident memory during each (peak_rss_mib, from
//                 a reset high-water mark).
//
//   mail_send_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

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

constexpr int kMails = 10000;

// The peak resident memory since the last reset, MiB.
double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// An SMTP server for `world`, which is pointed at it.
std::unique_ptr<testsupport::SmtpServer> server_for(MailWorld& world, benchmark::State& state) {
  auto server = testsupport::SmtpServer::start(world.top / "smtp");
  if (!server) {
    state.SkipWithError("no SMTP server");
    return nullptr;
  }
  world.use(*server);
  return server;
}

void drain_queue(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MailWorld world;
    auto server = server_for(world, state);
    if (!server) return;
    for (int second = 0; second < 50; ++second) {
      for (int serial = 1; serial <= 200; ++serial) {
        char name[64];
        std::snprintf(name, sizeof name, "Send202601020304%02d%03d.msd", second, serial);
        mailfiles::SendMail mail = MailWorld::simple_mail("mail " + std::to_string(second * 200 + serial));
        testsupport::write_file(world.queue / name, *mailfiles::encode_send_mail_file(mail));
      }
    }
    PassRig rig(world);
    rig.context.socket.waits = mailsender::Waits{};
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rig.pass.SendQueuedMail(mailsender::kQueueFolder);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    server->wait_for_messages(kMails, 60000);
    const auto received = server->messages();
    std::set<std::string> ids;
    for (const auto& mail : received) ids.insert(mail.header("Message-ID").value_or(""));
    state.counters["mails_per_second"] = kMails / seconds;
    state.counters["arrived"] = static_cast<double>(received.size());
    state.counters["distinct_message_ids"] = static_cast<double>(ids.size());
    state.counters["left_queued"] = static_cast<double>(MailWorld::files_in(world.queue).size());
    state.counters["left_in_retry"] = static_cast<double>(MailWorld::files_in(world.retry()).size());
    if (received.size() != kMails || ids.size() != kMails) state.SkipWithError("mails lost or repeated");
    state.ResumeTiming();
  }
}
BENCHMARK(drain_queue)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

fs::path big_file(const fs::path& folder) {
  testsupport::write_file(folder / "big.bin", random_bytes(kAttachmentBytes));
  return folder / "big.bin";
}

void big_attachment(benchmark::State& state) {
  MailWorld world;
  auto server = server_for(world, state);
  if (!server) return;
  const fs::path file = big_file(world.top);
  PassRig rig(world);
  rig.context.socket.waits = mailsender::Waits{};  // the mail manager's own waits
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mailfiles::SendMail mail = MailWorld::simple_mail("big");
    mail.attachments = file.string();
    world.queue_mail(mail);
    reset_peak_rss();
    const double before = peak_rss_mib();
    state.ResumeTiming();
    rig.pass.SendQueuedMail(mailsender::kQueueFolder);
    state.PauseTiming();
    peak = std::max(peak, peak_rss_mib() - before);
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_mib"] = peak;
  state.counters["arrived"] = static_cast<double>(server->messages().size());
  if (server->messages().size() != static_cast<std::size_t>(state.iterations())) {
    std::fprintf(stderr, "%s", world.error_log().c_str());
    state.SkipWithError("mails did not arrive");
  }
}
BENCHMARK(big_attachment)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void copy_file(benchmark::State& state) {
  const fs::path folder = testsupport::make_temp_dir("copy");
  const fs::path file = big_file(folder);
  double peak = 0;
  for (auto _ : state) {
    reset_peak_rss();
    const double before = peak_rss_mib();
    fs::copy_file(file, folder / "copy.bin", fs::copy_options::overwrite_existing);
    peak = std::max(peak, peak_rss_mib() - before);
  }
  state.counters["peak_rss_growth_mib"] = peak;
}
BENCHMARK(copy_file)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return mailsender_bench::run_benchmarks(
      argc, argv, "mail_send_benchmark",
      "The mail manager's send pass against a mail server on loopback: a queue of\n"
      "10,000 mails, and one mail with a 10 MiB attachment against a file copy.");
}
