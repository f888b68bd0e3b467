// The command template: how every export that sends a PLC text protocol
// command runs.
//
//   TaskCommand command(open);                 // task check, task mutex
//   if (command.status() != kOk) return command.status();
//   command.new_request(station);              // zeroed request of the task
//   command.format_frame("%%%s#RM%s", station_text(station).c_str(), mode);
//   if (command.send() != kOk) return command.result();
//   return command.classify_reply();           // or decode_reply(decoder)
//
// run_single_frame() is that sequence in one call. Commands whose answer
// comes in several parts take the transaction lock (lock_transaction) before
// their first frame and fetch the further parts with fetch_further_parts(),
// which also honours the caller's cancel word.
//
// The command library (plccmd) runs its commands on the same template; the
// declarations marked PLCLINK_CXX_API are exported for it.
//
// The object releases what it took when it goes out of scope: first the
// transaction lock (only when it took it), then the task mutex, on every
// path. It lives on the caller's stack with its request; the command path
// uses no heap memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "plclink/codes.h"
#include "plclink/export.h"
#include "plclink/records.h"
#include "commands/reply_parsing.h"

namespace plclink {

// Longest frame on a "%" line: start character to CR, with the check code
// (and "&") that the manager adds.
inline constexpr std::size_t kFrameLimit = 118;

// Start characters: "%" for every frame, "<" for the long frames of the
// stations that take extended commands.
inline constexpr char kStartNormal = '%';
inline constexpr char kStartLong = '<';

// How a command names stations in its frames: "EE" for station 0 and
// "%02d" of any other (a station of 100 or more with all its digits).
// Commands that address every station or the unit also write 170 as "AA"
// and 255 as "FF"; some address the unit ("AA", 170) but not every
// station; the link-unit family names its unit "AA" by station 1000, so
// that 170 stays a station number there.
enum class StationNames { plain, with_broadcast, with_unit, unit_at_1000 };

struct StationText {
  char text[12];
  const char* c_str() const { return text; }
};

PLCLINK_CXX_API StationText station_text(int station,
                                         StationNames names = StationNames::plain);

// True for a frame to every station ("FF" after the start character):
// every station takes it and none answers, so it has no reply of its own;
// what the task's reply area holds after it is an earlier request's.
bool addressed_to_every_station(std::string_view frame);

// True when the capability flags that the status read keeps for the
// station's unit say that it takes extended commands, and so long ("<")
// frames.
PLCLINK_CXX_API bool station_takes_long_frames(const OpenRecord& open, int station);
// The whole capability flag byte that the status read keeps for the
// station's unit (kCap* of status_reads.h); 0 when none is kept.
PLCLINK_CXX_API std::uint8_t station_capabilities(const OpenRecord& open, int station);

// Reads a reply and classifies it as the commands without decoders do
// (QorGetResponse): the reply replaces the request's frame text and the
// result is stored in the request. A frame to every station has no reply
// to read: its reply is empty (-10099).
PLCLINK_CXX_API int get_response(RequestRecord& request);

// The task check of TaskCommand without taking the task mutex, for
// commands that must test their arguments after it and before locking.
PLCLINK_CXX_API bool task_is_open(const OpenRecord& open);

class PLCLINK_CXX_API TaskCommand {
 public:
  // Checks that the record's task is open and, when it is, takes the task
  // mutex (re-entrant for this thread), unless the command runs without it
  // (the pass-through commands, whose transport alone keeps one send at a
  // time per manager).
  enum class Mutex { take, skip };
  explicit TaskCommand(OpenRecord& open, Mutex mutex = Mutex::take);
  ~TaskCommand();
  TaskCommand(const TaskCommand&) = delete;
  TaskCommand& operator=(const TaskCommand&) = delete;

  // kOk, or -10007 when the task is not open: the command must end then.
  int status() const { return status_; }
  OpenRecord& open() { return open_; }
  RequestRecord& request() { return request_; }
  int task() const { return task_; }
  // The caller's cancel word as it was when the command began.
  std::int16_t cancel_at_start() const { return cancel_at_start_; }

  // Zeroes the request and fills the task, manager, station, unit name and
  // unit word; `flags` becomes the request's flag word.
  void new_request(int station, std::uint16_t flags = 0);
  // Writes the frame text into the request (printf format); false, and an
  // empty frame, when it does not fit.
  bool format_frame(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Appends to the frame text (printf format); false, and an empty frame,
  // when the whole text does not fit.
  bool append_frame(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Sends the request to the task's manager; the result (0 on success) is
  // stored in the request and returned. `argument` is the second argument
  // that the command passes on (1 for single frames, 0 inside exchanges).
  int send(std::uint32_t kind = REQ_TEXT, std::int32_t argument = 1);
  // True when the frame sent last went to every station: nobody answers
  // it, so the reads below give an empty reply and never look at the
  // reply area, which still holds an earlier request's answer.
  bool sent_to_every_station() const { return to_every_station_; }
  // Copies the reply (2050 bytes) over the request's data and returns it.
  std::string_view read_reply();
  // The reply as read last (or the frame text before a read).
  std::string_view data() const;
  // read + classify as QorGetResponse does; the result.
  int classify_reply();
  // The same for a command that only writes or commands: a frame to every
  // station ends with the send's result, as its writes do.
  int classify_written_reply();
  // Commands that decode their data: reads the reply; "$" gives what
  // decode(reply) returns, "!" the PLC's code, anything else -10099.
  template <typename Decode>
  int decode_reply(Decode&& decode);

  // Takes the manager's transaction lock for this command (once); 0 or the
  // lock's code (-10101 after the record's limit).
  int lock_transaction();
  bool holds_transaction() const { return lock_held_; }
  // Gives up the level this command took, if any.
  void unlock_transaction();

  int result() const { return request_.result; }
  int set_result(int result) {
    request_.result = result;
    return result;
  }

 private:
  OpenRecord& open_;
  int task_ = 0;
  int manager_ = 0;
  int status_ = kOk;
  bool mutex_held_ = false;
  bool lock_held_ = false;
  bool to_every_station_ = false;
  std::int16_t cancel_at_start_ = 0;
  RequestRecord request_;
};

template <typename Decode>
int TaskCommand::decode_reply(Decode&& decode) {
  const std::string_view reply = read_reply();
  const int classified = classify_data_reply(reply);
  if (classified != kOk) return set_result(classified);
  return set_result(decode(reply));
}

// Options of a single frame.
struct FrameOptions {
  std::uint32_t kind = REQ_TEXT;
  std::uint16_t flags = 0;
  std::int32_t send_argument = 1;
};

// The single-frame template in one call: task check, task mutex, a request
// for `station` whose frame `build(command)` writes (false: -10028), send,
// and, when the send succeeded, `handle(command)` for the result (usually
// classify_reply or decode_reply); the locks are released on the way out.
template <typename Build, typename Handle>
int run_single_frame(OpenRecord& open, int station, Build&& build, Handle&& handle,
                     const FrameOptions& options = {}) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station, options.flags);
  if (!build(command)) return command.set_result(kErrBadArgument);
  if (command.send(options.kind, options.send_argument) != kOk) return command.result();
  return handle(command);
}

// Sends the request for the next part of a multi-part answer (the start
// character of the exchange, the station text and "&"); the send's result.
// `flags` becomes the request's flag word (the single try of exchanges
// whose parts must not be asked for twice); `names` is the exchange's
// naming of stations.
PLCLINK_CXX_API int request_next_part(TaskCommand& command, int station,
                                      char start = kStartNormal, std::uint16_t flags = 0,
                                      StationNames names = StationNames::plain);

// Ends an answer that a station still holds for the task (QorAbort).
PLCLINK_CXX_API void abort_answer(OpenRecord& open, int station);

// Classifies the reply of a part of a multi-part exchange and, when it is
// good (0 or -10100), lets decode(reply) take its data; an error that the
// decoder returns replaces the classification. The result.
template <typename DecodePart>
int take_part(TaskCommand& command, DecodePart&& decode) {
  const int classified = command.classify_reply();
  if (classified != kOk && classified != kMoreFrames) return classified;
  const int decoded = decode(command.data());
  return decoded != kOk ? command.set_result(decoded) : classified;
}

// The rest of a multi-part exchange after its first part was taken: while
// the result is -10100, fetch and take the next part. Nothing is fetched
// unless the caller's cancel word was 0 when the command began. It is read
// again before each part: 1 (the user stopped) ends the station's answer
// (QorAbort), calls clear() on the caller's output and leaves -10100; any
// other value but 0 stops with -10100. The next-part requests carry the
// exchange's start character ("<" continues in "<"), flag word and naming
// of stations (request_next_part).
template <typename DecodePart, typename ClearOutput>
int fetch_further_parts(TaskCommand& command, int station, DecodePart&& decode,
                        ClearOutput&& clear, char start = kStartNormal,
                        std::uint16_t flags = 0, StationNames names = StationNames::plain) {
  OpenRecord& open = command.open();
  if (command.result() != kMoreFrames || command.cancel_at_start() != 0) return command.result();
  while (command.result() == kMoreFrames) {
    const std::int16_t cancel = open.cancel;
    if (cancel == 1) {
      abort_answer(open, station);
      clear();
      return command.set_result(kMoreFrames);
    }
    if (cancel != 0) return command.set_result(kMoreFrames);
    if (request_next_part(command, station, start, flags, names) != kOk) return command.result();
    take_part(command, decode);
  }
  return command.result();
}

}  // namespace plclink
