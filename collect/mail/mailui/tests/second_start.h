// For the tests of the mail settings programs: a second copy of a program
// started while the first one's window is open, and what came of it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "testsupport/child.h"

namespace mailui_test {

struct SecondStart {
  int brought_forward = 0;      // counted by the first copy's hook
  std::optional<int> status;    // the second copy's exit status

  // Starts `program`; once it has ended and the first copy was brought
  // forward (or after a minute), `close` ends the first copy's window.
  void run(QWidget& window, const std::string& program, std::function<void()> close) {
    auto started = platform::Process::start(testsupport::built_program(program), {});
    if (!started.ok()) {
      close();
      return;
    }
    auto process = std::make_shared<platform::Process>(std::move(started.value()));
    const std::uint32_t begin = platform::tick_count();
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [this, process, begin, poll, close] {
      if (!status) status = process->wait(0);
      const bool done = status && brought_forward > 0;
      if (done || platform::ticks_since(begin) > 60000) {
        poll->stop();
        if (!status) process->kill();
        close();
      }
    });
    poll->start(10);
  }
};

}  // namespace mailui_test
