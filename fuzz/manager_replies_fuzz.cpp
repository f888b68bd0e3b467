// What the manager reads from a line: the byte stream is cut into replies
// (text frames, plain and ESC-protected texts, modem answers, binary
// blocks), each reply judged against the frame written as the text
// exchange does (never taken when it is a reply of the frame's station
// that no owed frame may have) and heard as the answer to a frame its
// station owed, after the frame that would settle the station went out
// (whose own answer, when no owed frame could pass for it, ends
// everything), Ethernet replies taken out of their headers, and modem and
// PHS answers read (past the modem's echo of a command).
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "ethernet/ether_frame.h"
#include "frame_check.h"
#include "fuzz_input.h"
#include "line_exchange.h"
#include "modem_replies.h"
#include "ledger/owed_answers.h"
#include "reply_collector.h"
#include "requests/phs_answer.h"

using namespace commmanager;

namespace {

constexpr ReadMode kModes[] = {ReadMode::text,       ReadMode::plain,    ReadMode::modem_command,
                               ReadMode::modem_dial, ReadMode::esc_text, ReadMode::binary_block,
                               ReadMode::image_frame};

// The stream in reads of `chunk` bytes, as the exchange reads a line: a
// reply done, the rest of its read is the start of the next one.
void exchange(fuzz::Input& in) {
  const std::uint8_t flags = in.byte();
  ReadOptions options;
  options.mode = kModes[flags % std::size(kModes)];
  options.check_code = flags & 0x08;
  options.compare = flags & 0x10;
  options.answer_mode = flags & 0x20;
  options.extended_echo = flags & 0x40 ? kEthernetExtendedEcho : kSerialExtendedEcho;
  options.capacity = 1 + in.take<std::uint16_t>() % kReplyLimit;
  const std::size_t chunk = 1 + in.byte();
  const std::string written = framed_text(in.text(), WriteMode::frame);
  std::string_view stream = in.rest();
  OwedAnswers owed;
  const std::uint64_t own_from = owed.written(written);
  const std::string own_station(answering_station(written));
  (void)answer_shape(written);

  ReplyCollector collector(options.mode, options.capacity, options.answer_mode);
  std::string unread;
  std::string noise;
  while (!stream.empty() || !unread.empty()) {
    std::string piece;
    if (!unread.empty()) {
      piece = std::exchange(unread, {});
    } else {
      piece = std::string(stream.substr(0, chunk));
      stream.remove_prefix(piece.size());
    }
    std::size_t used = 0;
    const ReplyCollector::State state = collector.feed(piece, noise, used);
    if (used > piece.size()) std::abort();
    if (state == ReplyCollector::State::collecting) continue;
    if (collector.reply().size() > options.capacity + 4) std::abort();
    if (state == ReplyCollector::State::done) {
      (void)reply_echoes_command(collector.reply(), written);
      (void)plc_error_code(collector.reply());
      (void)addressed_to_all(collector.reply());
      const std::string station(answering_station(collector.reply()));
      const bool intact = test_check_code(collector.reply(), collector.has_nul()) == 0;
      const std::uint64_t answered = owed.answered(collector.reply(), intact);
      if (answered > owed.last_written(station)) std::abort();
      // A reply of the frame's own station that none of the frames it still
      // owes may have (the frame's own included) is never taken.
      const bool earlier = placed_before_own(station, answered, own_station, own_from);
      const ReplyVerdict verdict =
          judge_reply(collector.reply(), collector.has_nul(), written, options, earlier);
      if (!own_station.empty() && station == own_station && answered < own_from &&
          verdict.result == 0 && !verdict.passed_over) {
        std::abort();
      }
      if (const auto plan = owed.settle_plan(station)) {
        if (plan->ends_at > owed.last_written(station)) std::abort();
        owed.written(plan->frame.text);
        if (plan->ends_at == 0) {
          // No owed frame could pass for the settle frame's answer: it is
          // placed on the settle frame and ends everything.
          OwedAnswers settled = owed;
          const std::string answer =
              "%" + station + "$" + plan->frame.shape.echo +
              std::string(static_cast<std::size_t>(std::max(plan->frame.shape.data_chars, 2)),
                          '0') +
              "**\r";
          if (settled.answered(answer, true) != settled.last_written(station)) std::abort();
          settled.heard(answer, true);
          if (settled.owes(station)) std::abort();
        }
      }
      (void)answer_shape(collector.reply());
      (void)owed.must_settle(station);
      const std::size_t owed_before = owed.owed_count(station);
      owed.heard(collector.reply(), intact);
      // The station's frames after the one answered are what it still
      // owes; a reply that is not intact ends nothing.
      if (intact && answered != 0 &&
          owed.owed_count(station) > owed.last_written(station) - answered) {
        std::abort();
      }
      if (!intact && owed.owed_count(station) != owed_before) std::abort();
      if (owed.owed(station).size() != owed.owed_count(station)) std::abort();
      if (!station.empty()) {
        owed.waited(station);
        if (owed.owes_unwaited(station)) std::abort();
      }
      // What is kept stays bounded however the stream goes on.
      if (owed.held_bytes() > (std::size_t{4} << 20)) std::abort();
    }
    unread = piece.substr(used);
    collector.clear();
  }
}

void ethernet(fuzz::Input& in) {
  const std::size_t chunk = 1 + in.byte();
  std::string_view stream = in.rest();
  EtherDeframer deframer;
  std::string payload;
  while (!stream.empty()) {
    const std::string_view piece = stream.substr(0, chunk);
    stream.remove_prefix(piece.size());
    if (!deframer.feed(piece, payload)) deframer.reset();
  }
}

void modem_and_phs(fuzz::Input& in) {
  const bool words = in.flag();
  const std::string_view reply = in.rest();
  (void)holds_failure_word(reply);
  (void)leading_result_code(reply);
  (void)modem_said(reply, words, {0, 1, 3, 4});
  (void)read_dial_answer(reply, words);
  (void)read_status_text(reply, words);
  (void)says_call_lost(reply, words);
  (void)caller_number(reply);
  // The echo of a command: the reply's own first line, or any of its
  // beginning, stands for the command that went out.
  for (const std::string_view command : {reply.substr(0, reply.find('\r')),
                                         reply.substr(0, reply.size() / 2)}) {
    const auto answer = answer_after_echo(reply, command);
    if (answer && (answer->data() < reply.data() ||
                   answer->data() + answer->size() > reply.data() + reply.size())) {
      std::abort();
    }
    (void)took_initialisation(answer.value_or(""));
  }
  (void)escape_character(reply);
  (void)dial_text_acceptable(reply);
  (void)test_phs_check_code(reply);
  (void)test_check_code(reply, false);
  (void)test_raw_check_code(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  switch (in.byte() % 3) {
    case 0:
      exchange(in);
      break;
    case 1:
      ethernet(in);
      break;
    case 2:
      modem_and_phs(in);
      break;
  }
  return 0;
}
