// The spreadsheet half: exchanges with the main program and what it
// announced, over the shared state.
#include "sheetlink/spreadsheet.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "platform/endpoint.h"
#include "messages/channels.h"
#include "platform/process.h"
#include "state/state.h"
#include "state/text_fields.h"

namespace sheetlink {

using detail::Exchange;
using detail::SharedArea;

namespace {

// The requester looks at the main program's liveness between waits for the
// answer event at least this often.
constexpr std::uint32_t kAnswerCheckMs = 100;

// Only failure and message are set; code keeps its default.
Outcome fail(Failure failure, std::string message) {
  Outcome outcome;
  outcome.failure = failure;
  outcome.message = std::move(message);
  return outcome;
}

// kErrStateBusy maps to the locked message. Any other code maps to the cannot-open one.
Outcome state_failure(std::int16_t code) {
  return fail(Failure::no_state, code == kErrStateBusy ? "the shared state stayed locked"
                                                       : "the shared state cannot be opened");
}

// Rejects texts longer than max and any with an embedded NUL, which a fixed field would cut short.
bool valid_text(std::string_view text, std::size_t max) {
  return text.size() <= max && text.find('\0') == std::string_view::npos;
}

// Whether an open exchange may be taken over by a new requester: one posted
// to a main program that has gone or been replaced, one whose requester
// died before posting, and one whose requester no longer waits for it,
// whatever the main program did with it. A late answer to it closes
// nothing newer: the main program's half tells it by what was taken up.
bool reclaimable(const SharedArea& area) {
  const Exchange& e = area.exchange;
  // A pid of 0 or less means no requester was recorded.
  const bool requester_gone = e.requester_pid <= 0 || !platform::process_alive(e.requester_pid);
  // Example: a pending exchange, posted to the current live window by a requester that still runs
  // and has not given up, is not reclaimable, so exchange() reports busy.
  switch (e.state) {
    case detail::kExchangeFree: return true;
    case detail::kExchangePending:
      if (e.target != area.main_window || !platform::endpoint_alive(e.target)) return true;
      // Not yet posted means the requester is between claiming and posting. Only its death frees
      // the exchange then.
      if (e.posted == 0) return requester_gone;
      return requester_gone || e.abandoned != 0;
    // Answered and dropped exchanges stay held until their requester collects them, dies or gives
    // up.
    default: return requester_gone || e.abandoned != 0;
  }
}

// The kind of an exchange taken over whose answer the main program still
// owes and will give without a fetch; 0 when there is none.
std::int16_t answer_owed(const SharedArea& area) {
  const Exchange& e = area.exchange;
  // Owed only when it is still pending, was posted to the current main program, and is of a kind
  // answered without a fetch.
  const bool owed = e.state == detail::kExchangePending && e.posted != 0 && e.target == area.main_window &&
                    !detail::answered_after_fetch(e.offset);
  return owed ? static_cast<std::int16_t>(e.offset) : std::int16_t{0};
}

bool closing_entry(const FileRequest& file) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&file);
  // An entry counts as closing only when every one of its bytes is 0xFF.
  return std::all_of(bytes, bytes + sizeof file, [](unsigned char b) { return b == 0xFF; });
}

}  // namespace

// Holds this process's shared state. Every Spreadsheet call goes through exchange() or read().
struct Spreadsheet::Impl {
  detail::State* state = nullptr;

  // Opens an exchange (filled by `fill`), posts `offset` to the main program
  // and waits for SheetAck; `collect` then reads the answer's area.
  Outcome exchange(std::int32_t offset, std::uint32_t wparam, const std::function<void(SharedArea&)>& fill,
                   const std::function<void(const SharedArea&)>& collect, std::uint32_t timeout_ms) {
    std::uint32_t target = 0;
    std::int32_t base = 0;
    std::uint32_t sequence = 0;
    Failure refused = Failure::none;
    // Claims under the lock: main program check, reclaimability, owed answers, then reset and
    // fill. Target, base and sequence are captured for the post made outside the lock.
    const std::int16_t claimed = state->locked([&](SharedArea& area) {
      if (area.main_window == 0 || !platform::endpoint_alive(area.main_window)) {
        refused = Failure::no_main_program;
        return kOk;
      }
      if (!reclaimable(area)) {
        refused = Failure::busy;
        return kOk;
      }
      // Two answers that follow no fetch could not be told apart: an exchange
      // of such a kind waits until the one given up before it is answered.
      const std::int16_t owed = answer_owed(area);
      // Example: a fetchless kind arriving while an earlier one is still owed is refused as busy.
      // A fetched kind may go ahead, and records the owed kind in owed_answer so acknowledge
      // spends the next fetchless SheetAck on it.
      if (!detail::answered_after_fetch(offset) && (owed != 0 || area.owed_answer != 0)) {
        refused = Failure::busy;
        return kOk;
      }
      // Once recorded, owed_answer blocks every later fetchless kind until acknowledge clears it.
      if (owed != 0) area.owed_answer = owed;
      Exchange& e = area.exchange;
      // Bumping the sequence makes an older requester's if_ours fail from now on. It also lets
      // acknowledge match the exchange a thread took up.
      e.sequence += 1;
      e.requester_pid = platform::current_pid();
      e.target = area.main_window;
      e.offset = offset;
      e.state = detail::kExchangePending;
      // Every flag is reset so nothing of a taken-over exchange carries into this one.
      e.posted = 0;
      e.abandoned = 0;
      e.code = 0;
      e.result_put = 0;
      e.fetched = 0;
      fill(area);
      target = e.target;
      base = area.main_base;
      sequence = e.sequence;
      return kOk;
    });
    if (claimed != kOk) return state_failure(claimed);
    if (refused == Failure::no_main_program) return fail(refused, "no main program is registered with sheetlink");
    if (refused == Failure::busy) return fail(refused, "another request is still open with the main program");
    // Reset after claiming and before posting. A set left over from an earlier answer cannot end
    // this wait, and this exchange's own answer can only come after the post.
    state->answer_event().reset();

    // Updates the exchange only while it is still the one opened above.
    auto if_ours = [&](auto&& body) {
      return state->locked([&](SharedArea& area) -> std::int16_t {
        // A changed sequence means another requester has taken the exchange over.
        if (area.exchange.sequence != sequence) return kErrNothingPending;
        return body(area);
      });
    };

    // The message number is the main program's registered base plus the kind's offset. For
    // batches, wparam carries the item count.
    const platform::Status posted = platform::post_message(target, static_cast<std::uint32_t>(base + offset), wparam, 0);
    if (!posted) {
      if_ours([](SharedArea& area) {
        // Freed at once, so the next requester can claim it without waiting for reclaimable.
        area.exchange.state = detail::kExchangeFree;
        return kOk;
      });
      // Tells a main program that has ended apart from one that is alive but refused the post.
      if (!platform::endpoint_alive(target)) return fail(Failure::no_main_program, "the main program has ended");
      return fail(Failure::not_taken, "the main program did not take the message: " + posted.error().message);
    }
    if_ours([&](SharedArea& area) {
      // Until posted is set, reclaimable holds the exchange only for a living requester.
      area.exchange.posted = 1;
      return kOk;
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      Outcome outcome;
      bool done = false;
      const std::int16_t looked = if_ours([&](SharedArea& area) {
        Exchange& e = area.exchange;
        if (e.state == detail::kExchangeAnswered) {
          outcome.code = e.code;
          // collect reads the answer under the lock, before the exchange is freed, so a new
          // requester cannot overwrite it first.
          if (collect) collect(area);
          e.state = detail::kExchangeFree;
          done = true;
        } else if (e.state == detail::kExchangeDropped || !platform::endpoint_alive(e.target)) {
          e.state = detail::kExchangeFree;
          outcome = fail(Failure::no_main_program, "the main program ended before it answered");
          done = true;
        }
        return kOk;
      });
      // Reached only after another requester took the exchange over, which reclaimable allows once
      // this one counts as gone or given up.
      if (looked == kErrNothingPending) return fail(Failure::no_main_program, "the request was forgotten");
      if (done) return outcome;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        // Given up: the next requester takes the link over at once. The
        // main program's late answer, should it come, closes nothing newer.
        if_ours([](SharedArea& area) {
          // abandoned makes the exchange reclaimable, and makes acknowledge free it rather than
          // mark it answered.
          area.exchange.abandoned = 1;
          return kOk;
        });
        return fail(Failure::timed_out, "the main program did not answer in time");
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // Waits at most kAnswerCheckMs so liveness is checked again. Example: 350 ms left waits 100;
      // 40 ms left waits 41, so the wait ends past the deadline rather than just short of it.
      state->answer_event().wait(static_cast<std::uint32_t>(std::min<long long>(left + 1, kAnswerCheckMs)));
    }
  }

  template <typename Body>
  auto read(Body&& body) {
    return state->locked(std::forward<Body>(body));
  }
};

Spreadsheet::Spreadsheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Spreadsheet::~Spreadsheet() = default;

std::unique_ptr<Spreadsheet> Spreadsheet::open(std::string* why) {
  auto impl = std::make_unique<Impl>();
  impl->state = detail::State::get();
  if (impl->state == nullptr) {
    if (why != nullptr) *why = "the shared state of sheetlink cannot be opened";
    return nullptr;
  }
  return std::unique_ptr<Spreadsheet>(new Spreadsheet(std::move(impl)));
}

Outcome Spreadsheet::request(const SheetRequest& request, const SheetValue& value, const SheetExtra& extra,
                             std::optional<SheetValue>& result, std::uint32_t timeout_ms) {
  // result stays empty unless the main program both answered and called SheetPutResult. An answer
  // without a put gives a code but no value.
  result.reset();
  SheetValue answer{};
  bool put = false;
  Outcome outcome = impl_->exchange(
      kSingleRequest, 0,
      [&](SharedArea& area) {
        area.exchange.request = request;
        area.exchange.value = value;
        area.exchange.extra = extra;
        // Cleared so no earlier result can reach this requester.
        area.exchange.result = {};
      },
      [&](const SharedArea& area) {
        put = area.exchange.result_put != 0;
        answer = area.exchange.result;
        // The text is terminated on the copy, after it left the shared area.
        detail::terminate_field(answer.text);
      },
      timeout_ms);
  if (put) result = answer;
  return outcome;
}

Outcome Spreadsheet::batch(std::span<const BatchItem> items, std::uint32_t timeout_ms) {
  if (items.empty()) return fail(Failure::bad_input, "a batch needs at least one item");
  // Checked before claiming, since the shared batch arrays hold kBatchItemMax entries.
  if (items.size() > kBatchItemMax) {
    return fail(Failure::bad_input, "a batch holds at most " + std::to_string(kBatchItemMax) + " items");
  }
  return impl_->exchange(
      kBatchRequest, static_cast<std::uint32_t>(items.size()),
      [&](SharedArea& area) {
        for (std::size_t i = 0; i < items.size(); ++i) {
          area.exchange.batch_requests[i] = items[i].request;
          area.exchange.batch_values[i] = items[i].value;
        }
        area.exchange.batch_count = static_cast<std::int16_t>(items.size());
      },
      nullptr, timeout_ms);
}

Outcome Spreadsheet::command(std::int16_t type, std::string_view book, std::string_view sheet,
                             std::uint32_t timeout_ms) {
  // Both names are checked before the exchange is claimed, so bad input never takes the link.
  if (!valid_text(book, kNameMax) || !valid_text(sheet, kNameMax)) {
    return fail(Failure::bad_input, "book and sheet names have at most 255 characters");
  }
  return impl_->exchange(
      kCommand, 0,
      [&](SharedArea& area) {
        // Zeroed first, so no bytes of an earlier command remain in the record.
        area.exchange.command = {};
        area.exchange.command.type = type;
        detail::set_field(area.exchange.command.book, book);
        detail::set_field(area.exchange.command.sheet, sheet);
      },
      nullptr, timeout_ms);
}

Outcome Spreadsheet::cyclic(std::int16_t timer, std::int16_t state, std::int32_t interval_s, std::uint32_t timeout_ms) {
  // Only the timer number is checked; state and interval are passed through unchecked.
  if (timer < 1 || static_cast<std::size_t>(timer) > kCyclicTimerCount) {
    return fail(Failure::bad_input, "cyclic timers are numbered 1 to 100");
  }
  return impl_->exchange(
      kCyclicCommand, 0,
      [&](SharedArea& area) {
        area.exchange.cyclic_timer = timer;
        area.exchange.cyclic_state = state;
        area.exchange.cyclic_interval = interval_s;
      },
      nullptr, timeout_ms);
}

Outcome Spreadsheet::station_check(std::uint32_t timeout_ms) {
  return impl_->exchange(kStationCheck, 0, [](SharedArea&) {}, nullptr, timeout_ms);
}

Outcome Spreadsheet::mail_reset(std::span<const MailPaths> paths, std::uint32_t timeout_ms) {
  for (const MailPaths& p : paths) {
    // Every entry is checked before any is written, so one bad entry leaves the shared mail data
    // untouched.
    if (p.definition < 0 || static_cast<std::size_t>(p.definition) >= kMailDefinitionCount) {
      return fail(Failure::bad_input, "mail definitions are numbered 0 to 99");
    }
    if (!valid_text(p.book, kMailPathMax) || !valid_text(p.cell_data, kMailPathMax)) {
      return fail(Failure::bad_input, "mail paths have at most 299 characters");
    }
  }
  return impl_->exchange(
      kMailReset, 0,
      [&](SharedArea& area) {
        for (const MailPaths& p : paths) {
          // Indexed by definition, so of two entries for the same definition the later wins.
          // Definitions not listed keep their earlier data.
          MailDataBuffer& data = area.mail_data[p.definition];
          data = {};
          detail::set_field(data.book_path, p.book);
          detail::set_field(data.cell_data_path, p.cell_data);
        }
      },
      nullptr, timeout_ms);
}

Outcome Spreadsheet::answer_display(std::uint32_t timeout_ms) {
  // These answers carry no data; the kind alone tells the main program what was done.
  return impl_->exchange(kDisplayTaken, 0, [](SharedArea&) {}, nullptr, timeout_ms);
}

Outcome Spreadsheet::answer_files(std::uint32_t timeout_ms) {
  return impl_->exchange(kFileDone, 0, [](SharedArea&) {}, nullptr, timeout_ms);
}

Outcome Spreadsheet::answer_macros(std::uint32_t timeout_ms) {
  return impl_->exchange(kMacroDone, 0, [](SharedArea&) {}, nullptr, timeout_ms);
}

// Not an exchange: it posts without claiming and waits for no answer, so it works while another
// exchange is open. Success means only that the post was taken.
Outcome Spreadsheet::collect(bool on) {
  std::uint32_t target = 0;
  std::int32_t base = 0;
  const std::int16_t read = impl_->read([&](SharedArea& area) {
    target = area.main_window;
    base = area.main_base;
    return kOk;
  });
  if (read != kOk) return state_failure(read);
  if (target == 0 || !platform::endpoint_alive(target)) {
    return fail(Failure::no_main_program, "no main program is registered with sheetlink");
  }
  const std::int32_t offset = on ? kCollectStart : kCollectStop;
  const platform::Status posted = platform::post_message(target, static_cast<std::uint32_t>(base + offset), 0, 0);
  if (!posted) {
    if (!platform::endpoint_alive(target)) return fail(Failure::no_main_program, "the main program has ended");
    return fail(Failure::not_taken, "the main program did not take the message: " + posted.error().message);
  }
  return {};
}

std::optional<bool> Spreadsheet::event(std::int16_t number) {
  // An out-of-range number and a lock that fails both read as nullopt.
  if (number < 0 || static_cast<std::size_t>(number) >= kEventCount) return std::nullopt;
  bool on = false;
  if (impl_->read([&](SharedArea& area) {
        on = area.events.state[number] != 0;
        return kOk;
      }) != kOk) {
    return std::nullopt;
  }
  return on;
}

bool Spreadsheet::set_event(std::int16_t number, bool on) {
  if (number < 0 || static_cast<std::size_t>(number) >= kEventCount) return false;
  return impl_->read([&](SharedArea& area) {
           area.events.state[number] = on ? 1 : 0;
           return kOk;
         }) == kOk;
}

std::optional<EventTable> Spreadsheet::events() {
  EventTable table{};
  if (impl_->read([&](SharedArea& area) {
        for (std::size_t i = 0; i < kEventCount; ++i) table.state[i] = area.events.state[i] != 0 ? 1 : 0;
        return kOk;
      }) != kOk) {
    return std::nullopt;
  }
  return table;
}

bool Spreadsheet::write_events(const EventTable& table) {
  return impl_->read([&](SharedArea& area) {
           for (std::size_t i = 0; i < kEventCount; ++i) area.events.state[i] = table.state[i] != 0 ? 1 : 0;
           return kOk;
         }) == kOk;
}

std::int16_t Spreadsheet::take_link_state() {
  // If the lock fails, kLinkTaken comes back, just as when nothing was waiting.
  std::int16_t state = kLinkTaken;
  impl_->read([&](SharedArea& area) {
    state = area.link_state;
    area.link_state = kLinkTaken;
    return kOk;
  });
  return state;
}

DisplayValues Spreadsheet::take_display_values() {
  DisplayValues values;
  impl_->read([&](SharedArea& area) {
    // No hand-over and an empty hand-over both give empty vectors.
    if (area.display_pending == 0) return kOk;
    const std::int32_t stored = area.display_count;
    // Clamped so a stored count outside the arrays cannot read past them. Example: a stored -3
    // gives 0.
    const std::size_t count = std::clamp<std::int32_t>(stored, 0, kDisplayRecordMax);
    values.records.assign(area.display_records, area.display_records + count);
    values.texts.assign(area.display_texts, area.display_texts + count);
    area.display_pending = 0;
    return kOk;
  });
  // Terminated on the copies, after the lock is released.
  for (DisplayText& t : values.texts) detail::terminate_field(t.text);
  return values;
}

std::vector<FileRequest> Spreadsheet::take_file_requests() {
  std::vector<FileRequest> files;
  impl_->read([&](SharedArea& area) {
    if (area.files_pending == 0) return kOk;
    const std::int32_t stored = area.file_count;
    const std::size_t count = std::clamp<std::int32_t>(stored, 0, kFileRequestMax);
    // The list may end early in an entry of 0xFF bytes.
    for (std::size_t i = 0; i < count && !closing_entry(area.files[i]); ++i) files.push_back(area.files[i]);
    // Cleared even when the list ended early, so the rest is never handed over.
    area.files_pending = 0;
    return kOk;
  });
  for (FileRequest& f : files) detail::terminate_field(f.file_name);
  return files;
}

std::optional<std::array<std::int16_t, kMacroRequestCount>> Spreadsheet::take_macro_requests() {
  std::optional<std::array<std::int16_t, kMacroRequestCount>> macros;
  impl_->read([&](SharedArea& area) {
    if (area.macros_pending == 0) return kOk;
    // nullopt means nothing was pending, which tells it apart from a table of zeros.
    macros.emplace();
    std::memcpy(macros->data(), area.macros, sizeof area.macros);
    area.macros_pending = 0;
    return kOk;
  });
  return macros;
}

std::vector<MailStatus> Spreadsheet::take_mail_status() {
  std::vector<MailStatus> status;
  impl_->read([&](SharedArea& area) {
    // Every pending definition is taken once, in ascending order, and its flag is cleared.
    for (std::size_t i = 0; i < kMailDefinitionCount; ++i) {
      if (area.mail_pending[i] == 0) continue;
      MailStatus entry;
      entry.definition = static_cast<std::int16_t>(i);
      entry.record = area.mail_status[i];
      detail::terminate_field(entry.record.sheet);
      detail::terminate_field(entry.record.start_cell);
      detail::terminate_field(entry.record.end_cell);
      status.push_back(entry);
      area.mail_pending[i] = 0;
    }
    return kOk;
  });
  return status;
}

std::optional<MessageChannelView> Spreadsheet::message(std::int16_t channel) {
  std::optional<MessageChannelView> view;
  impl_->read([&](SharedArea& area) {
    const detail::MessageChannel* slot = detail::channel_slot(area, channel);
    // An unknown channel leaves the view empty.
    if (slot == nullptr) return kErrArgument;
    view.emplace();
    view->channel = channel;
    view->window = slot->window != 0;
    view->shown = slot->shown != 0;
    view->code = slot->code;
    view->button = slot->button;
    view->acknowledged = slot->acknowledged != 0;
    view->text = std::string(detail::field_text(slot->text));
    view->window_id = slot->window;
    return kOk;
  });
  // The window id read under the lock is probed after the lock is released. So window can be false
  // even though window_id is nonzero.
  if (view && view->window) view->window = platform::endpoint_alive(view->window_id);
  return view;
}

// Uses the same path as SheetAckMessage, so only the message and modem channels succeed.
bool Spreadsheet::ack_message(std::int16_t channel) { return messages::acknowledge(channel) == kOk; }

LinkStatus Spreadsheet::status() {
  LinkStatus status;
  impl_->read([&](SharedArea& area) {
    status.main_window = area.main_window;
    status.message_base = area.main_base;
    status.busy = area.busy;
    status.link_state = area.link_state;
    status.com_port = area.com_port;
    status.collecting = area.collecting;
    // True while reclaimable holds the exchange. A request can still be refused as busy when an
    // answer is owed.
    status.exchange_open = !reclaimable(area);
    return kOk;
  });
  status.main_program = status.main_window != 0 && platform::endpoint_alive(status.main_window);
  // Collecting is reported only while the main program is alive, as is_collecting does.
  if (!status.main_program) status.collecting = 0;
  return status;
}

}  // namespace sheetlink
