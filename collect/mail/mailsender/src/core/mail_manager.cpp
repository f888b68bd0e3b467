/*
 * Sets up the mail manager in a fixed order and tears it down in reverse. `start` takes the
 * single-instance mutex, reads the settings, loads the texts and checks the folders and network,
 * each failure ending with an exit code. It then builds the folders, error log, context, runs,
 * loop timers, run thread and scheduler, with later parts holding references to earlier ones. The
 * termination watch and endpoint come last, and then the scheduler starts. `close` interrupts the
 * pass under way and defers to the scheduler, whose end callback reaches `end` and then `on_end_`.
 */
#include "core/mail_manager.h"

#include "app/command_line.h"
#include "core/run_thread.h"
#include "logs/records.h"
#include "mailfiles/work_folder.h"
#include "platform/folders.h"
#include "platform/socket.h"

namespace mailsender {

// The destructor resets `thread` before `timers`, so a run still under way finishes while the
// timers exist.
struct MailManager::Parts {
  std::unique_ptr<LoopTimers> timers;
  std::unique_ptr<RunThread> thread;
};

std::unique_ptr<MailManager> MailManager::start(platform::EventLoop& loop, const ManagerOptions& options,
                                                int& exit_code) {
  // A null option falls back to the system clock, standard-error boxes or the system dial-up.
  MailClock& clock = options.clock != nullptr ? *options.clock : system_mail_clock();
  MessageBoxes& boxes = options.boxes != nullptr ? *options.boxes : standard_error_boxes();
  platform::DialUp& dial_up = options.dial_up != nullptr ? *options.dial_up : platform::system_dial_up();

  // The constructor is private, so `std::make_unique` cannot reach it; plain `new` is used.
  std::unique_ptr<MailManager> app(new MailManager(loop));
  // One mail manager at a time; a second start ends without a word.
  auto mutex = platform::NamedMutex::open_or_create(kInstanceName);
  // A failed open counts the same as finding another instance: exit code 0 and no box.
  if (!mutex || !mutex->created_new()) {
    exit_code = kExitSecondInstance;
    return nullptr;
  }
  app->instance_ = std::move(*mutex);

  // The settings are read once: a later change counts from the next start.
  const auto settings_file = mailfiles::MailSettingsFile();
  std::vector<std::string> notes;
  // Without a settings file the settings stay default-built, so the texts still load and the box
  // at the next check can use them.
  if (settings_file) {
    app->settings_ = mailfiles::ReadMailSettings(*settings_file, mailfiles::MailSettingsReader::mail_manager, &notes);
  }
  app->texts_ = MailTexts::load(options.resource_folder, app->settings_.language);
  if (!app->texts_) {
    boxes.show(kNoResourceText);
    exit_code = kExitCannotWork;
    return nullptr;
  }
  // Without its folders the mail manager has nothing to do, and idling
  // would not help: it reads its settings only now.
  const MailTexts& texts = *app->texts_;
  if (!settings_file) {
    boxes.show(texts.text(kTextNoWorkFolder));
    exit_code = kExitCannotWork;
    return nullptr;
  }
  // Only the first empty folder setting is reported, with its key and the settings file's path.
  for (const auto& [key, value] : {std::pair{"SENDFOLDER", &app->settings_.send_folder},
                                   std::pair{"LOGFOLDER", &app->settings_.log_folder}}) {
    if (value->empty()) {
      boxes.show(texts.format(kTextFolderNotSet, key, settings_file->string()));
      exit_code = kExitCannotWork;
      return nullptr;
    }
  }
  if (!start_curl()) {
    boxes.show(texts.text(kTextNoNetwork));
    exit_code = kExitCannotWork;
    return nullptr;
  }

  const CommandLine command_line = parse_command_line(options.command_line);
  app->started_by_main_ = command_line.started_by_main;
  app->folders_ = std::make_unique<MailFolders>(app->settings_.send_folder, app->settings_.log_folder, boxes);
  app->log_ = std::make_unique<ErrorLog>(*app->folders_, clock);
  MailManager* self = app.get();
  // In place of a beep, each entry shows as the failure state of the tray.
  app->log_->set_on_written([self] {
    self->error_indicator_ = true;
    self->loop_.post([self] {
      if (self->on_error_) self->on_error_();
    });
  });
  // The settings notes wait until the log exists, and each becomes its own entry that sets the
  // error indicator.
  for (const std::string& note : notes) {
    app->log_->WriteErrorLog("SETTINGS [" + std::string(mailfiles::kMailSettingsFileName) + "]\r\n\t" + note + "\r\n");
  }

  SocketSettings socket;
  socket.waits = options.waits;
  socket.ca_file = app->settings_.ca_file;
  socket.helo_name = platform::host_name().value_or("localhost");
  // The context refers to `settings_`, `folders_`, `log_` and the texts. Those members are
  // declared before `context_`, so they are destroyed after it.
  app->context_.reset(new MailContext{app->settings_, app->started_by_main_, *app->folders_, *app->log_,
                                      texts, clock, dial_up, socket, platform::temp_dir(),
                                      settings_file->parent_path()});
  app->runs_ = std::make_unique<MailRuns>(*app->context_);

  CleanUpRecords(*app->folders_, app->settings_.record_save, clock.now());

  Plan plan;
  plan.started_by_main = app->started_by_main_;
  plan.dial_up = app->settings_.connect == 1;
  plan.interval_ms = pass_interval_ms(app->settings_.comm_time);
  app->parts_ = std::make_unique<Parts>();
  // Both callbacks go through `scheduler_`, which only exists from the next statement on.
  app->parts_->timers = std::make_unique<LoopTimers>(loop, [self](int id) { self->scheduler_->on_timer(id); });
  app->parts_->thread = std::make_unique<RunThread>(
      loop, [self](RunKind kind) { return self->runs_->run(kind); },
      [self](RunKind kind, bool) { self->scheduler_->run_finished(kind); });
  app->scheduler_ = std::make_unique<Scheduler>(plan, *app->parts_->timers, *app->parts_->thread,
                                                [self] { self->end(); });

  // SIGTERM is taken before the endpoint shows: whoever sees the mail
  // manager up may end it either way.
  if (options.watch_termination) {
    if (auto watch = platform::TerminationWatch::start(loop, [self] { self->close(); })) {
      app->termination_ = std::move(*watch);
    }
  }
  auto endpoint = platform::Endpoint::publish(
      kInstanceName, kEndpointClass, loop, [self](const platform::IncomingMessage& message) -> std::int32_t {
        // Close defers the end, while a user message ends the program only when no run is under
        // way; both answer 0.
        if (message.message == platform::kMsgClose) self->close();
        if (message.message == platform::kMsgUser) self->scheduler_->end_if_idle();
        return 0;
      });
  if (!endpoint) {
    boxes.show("The mail manager cannot take messages: " + endpoint.error().message);
    exit_code = kExitCannotWork;
    return nullptr;
  }
  app->endpoint_ = std::move(*endpoint);
  // This is the default end; `set_on_end` may replace it after `start` returns.
  app->on_end_ = [&loop] { loop.quit(0); };
  app->scheduler_->start();
  return app;
}

MailManager::MailManager(platform::EventLoop& loop) : loop_(loop) {}

MailManager::~MailManager() {
  // The watch and endpoint go first so no close request arrives while the parts are being
  // destroyed.
  termination_.reset();
  endpoint_.reset();
  if (parts_) {
    parts_->thread.reset();  // waits for a run under way
    parts_->timers.reset();
  }
}

void MailManager::close() {
  // A pass under way ends soon: its conversation gets a short grace.
  if (context_) context_->interruption.request();
  if (scheduler_) scheduler_->close();
}

void MailManager::end() {
  // The scheduler calls this once its close is done or it has nothing left to run.
  ended_ = true;
  if (on_end_) on_end_();
}

}  // namespace mailsender
