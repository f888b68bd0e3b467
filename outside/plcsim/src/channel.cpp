/*
 * Plays a PLC station's side of the text link for one channel. handle parses a received frame,
 * decides which station or network stop it reaches, takes any scripted fault, then builds, spoils
 * and logs the reply. respond and run carry the protocol exchange. Long answers are split into
 * parts, kept per station key in exchanges_ and handed out one per empty continued frame.
 * Continued requests are gathered until their last frame, and the last reply for each key is kept
 * for a repeat request.
 */
#include "plcsim/channel.h"

#include <algorithm>
#include <cctype>

#include "plcsim/check_code.h"
#include "plcsim/command_engine.h"
#include "plcsim/ether_framing.h"
#include "plcsim/frame.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {

namespace {

// Used as the noise when a noise fault gives none of its own.
constexpr std::string_view kDefaultNoise = "\xFF~?";
// The body that asks for the last reply sent to this station key again.
constexpr std::string_view kRepeatRequest = "#RQ";

std::size_t frame_limit(char start) {
  return start == kStartLong ? kLongFrameLimit : kNormalFrameLimit;
}

std::string error_content(std::string_view code) {
  std::string content(1, kErrorMark);
  content += code;
  return content;
}

// Position of the check code in a frame built by build_frame.
std::size_t check_code_position(const std::string& frame) {
  // The check code is followed by one final character, or by the continue mark and that character,
  // so a continued frame puts it one further back.
  bool continued = frame.size() >= 2 && frame[frame.size() - 2] == kContinueMark;
  return frame.size() - (continued ? 4 : 3);
}

// What a fault does to a reply frame: the frame's text is changed in place;
// noise, a cut, a delay and a pause are applied when it is sent.
struct Spoilt {
  std::string noise;
  std::size_t keep;  // characters of the frame that go out
  std::uint32_t delay_ms;
  std::size_t pause_at = 0;  // characters of the frame before the pause
  std::uint32_t pause_ms = 0;
};

Spoilt spoil(std::string& frame, const Fault& fault) {
  // By default the whole frame is kept, with no noise, delay or pause.
  Spoilt spoilt{{}, frame.size(), 0};
  std::size_t at = check_code_position(frame);
  switch (fault.kind) {
    case FaultKind::wrong_check_code: {
      auto code = parse_check_code(std::string_view(frame).substr(at, 2)).value_or(0);
      // Flipping every bit always gives a different but well-formed code; an unreadable code is
      // treated as 0.
      frame.replace(at, 2, format_check_code(static_cast<std::uint8_t>(code ^ 0xFF)));
      break;
    }
    case FaultKind::lower_case_check_code:
      for (std::size_t i = at; i < at + 2; ++i) {
        frame[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(frame[i])));
      }
      break;
    case FaultKind::cut_short:
      // A negative keep cuts the frame to half its length, for example 20 of 40 characters.
      // Otherwise the frame is cut to at most its whole length.
      spoilt.keep = fault.keep < 0 ? frame.size() / 2
                                   : std::min(frame.size(), static_cast<std::size_t>(fault.keep));
      break;
    case FaultKind::noise:
      spoilt.noise = fault.noise.empty() ? std::string(kDefaultNoise) : fault.noise;
      break;
    case FaultKind::delay:
      spoilt.delay_ms = fault.delay_ms;
      break;
    case FaultKind::pause_reply:
      // Same rule as the cut: a negative value pauses halfway, otherwise at most at the end of the
      // frame.
      spoilt.pause_at = fault.pause_after < 0
                            ? frame.size() / 2
                            : std::min(frame.size(), static_cast<std::size_t>(fault.pause_after));
      spoilt.pause_ms = fault.delay_ms;
      break;
    default:  // the others act before the command runs or on the station
      break;
  }
  return spoilt;
}

}  // namespace

std::vector<std::string> split_answer(std::string_view echo, std::string_view data,
                                      std::size_t unit, std::size_t limit, std::size_t most) {
  std::string head(1, kSuccessMark);
  head += echo;
  constexpr std::size_t kFraming = 3 + 3;          // start, station / check code, CR
  constexpr std::size_t kFramingMore = kFraming + 1;  // and "&"
  const auto capped = [most](std::size_t chars) { return most > 0 && chars > most; };
  // The answer is one frame when the head, the data and 6 framing characters fit the limit and the
  // data is within any nonzero cap in most.
  if (head.size() + data.size() + kFraming <= limit && !capped(data.size())) {
    return {head + std::string(data)};
  }
  unit = std::max<std::size_t>(unit, 1);
  std::vector<std::string> parts;
  std::size_t pos = 0;
  bool first = true;
  for (;;) {
    std::size_t prefix = first ? head.size() : 0;
    std::size_t rest = data.size() - pos;
    std::string part = first ? head : std::string();
    if (prefix + rest + kFraming <= limit && !capped(rest)) {
      parts.push_back(part + std::string(data.substr(pos)));
      return parts;
    }
    // A part that is not the last leaves room for the framing and the '&'. chunk is room rounded
    // down to whole units, but at least one unit or room, so pos always advances. For example,
    // with limit 120, a head of 5 and unit 4, room is 120-5-7=108 and chunk is 108; later parts
    // get room 113 and chunk 112.
    std::size_t room = limit > prefix + kFramingMore ? limit - prefix - kFramingMore : 1;
    if (most > 0) room = std::min(room, most);
    std::size_t chunk = std::max<std::size_t>(room / unit * unit, std::min(unit, room));
    parts.push_back(part + std::string(data.substr(pos, chunk)));
    pos += chunk;
    first = false;
  }
}

std::vector<std::string> cut_answer(std::string_view echo, std::string_view data,
                                    const std::vector<std::size_t>& sizes, std::size_t limit) {
  constexpr std::size_t kFramingMore = 3 + 3 + 1;  // start, station, check code, "&", CR
  const std::size_t room = limit > kFramingMore ? limit - kFramingMore : 1;
  std::vector<std::string> parts;
  std::string part(1, kSuccessMark);
  part += echo;
  std::size_t pos = 0;
  // Parts take the given sizes in order, then room, each clipped to the frame room left and to the
  // data left. The loop runs at least once, so empty data still gives one part holding the success
  // mark and the echo.
  for (std::size_t i = 0; pos < data.size() || parts.empty(); ++i) {
    const std::size_t wanted = i < sizes.size() ? sizes[i] : room;
    // Only the first part starts with the mark and echo, so only it loses part.size() of its room.
    const std::size_t n = std::min({wanted, room - std::min(room, part.size()), data.size() - pos});
    part.append(data.substr(pos, n));
    pos += n;
    parts.push_back(std::move(part));
    part.clear();
  }
  return parts;
}

Channel::Channel(PlcModel& model, FaultScript& faults, FrameLog& log, std::uint32_t id)
    : model_(model), faults_(faults), log_(log), id_(id) {}

namespace {

LogEntry entry_at(const LineSpan* span, LogEntry entry) {
  if (span != nullptr) {
    entry.start_us = log_time_us(span->start);
    entry.end_us = log_time_us(span->end);
  }
  return entry;
}

}  // namespace

void Channel::log_received(std::string_view header, std::string_view frame, std::string note,
                           const LineSpan* span) {
  log_.add(entry_at(span, {0, id_, Direction::received, std::string(header), std::string(frame),
                           std::move(note)}));
}

void Channel::note_noise(std::string_view bytes, const LineSpan* span) {
  log_.add(entry_at(span, {0, id_, Direction::noise, {}, std::string(bytes), {}}));
}

void Channel::note_unanswered(std::string_view frame, std::string_view why,
                              std::string_view request_header, const LineSpan* span) {
  log_received(request_header, frame, std::string(why), span);
}

Channel::Reply Channel::run(int station, char start, std::string_view command,
                            const std::string& key) {
  if (station == 0) {  // broadcast: every station runs it, nobody answers
    for (int s = kFirstStation; s <= kLastStation; ++s) {
      if (model_.station_present(s)) execute_command(model_, s, command);
    }
    return {};
  }
  CommandResult result;
  std::optional<NetworkAnswer> on_network;
  // network_stop_ is set by handle for this frame. When network_command gives an answer, that
  // answer stands in for the station's own model.
  if (network_stop_) {
    if (const auto network = model_.network()) {
      on_network = network_command(*network, *network_stop_, command, model_.presence());
    }
  }
  if (on_network) {
    result.ok = on_network->ok;
    result.echo = echo_of(command);
    result.data = on_network->data;
    result.code = on_network->code;
  } else {
    result = execute_command(model_, station, command);
  }
  // A silent result sends nothing, and the note only goes to the log.
  if (result.silent) return {false, {}, false, "not answered by design"};
  if (!result.ok) return {true, error_content(result.code), false, {}};
  // A header before the units goes with the echo, so that the units
  // behind it are never split.
  const std::size_t lead = std::min(result.lead, result.data.size());
  // Explicit part sizes come first. Otherwise the limit shrinks by part_lead, which goes in front
  // of every part after the first, and long frames use their own cap.
  auto parts = result.part_sizes.empty()
                   ? split_answer(result.echo + result.data.substr(0, lead),
                                  result.data.substr(lead), result.unit,
                                  frame_limit(start) - result.part_lead.size(),
                                  start == kStartLong ? result.part_most_long : result.part_most)
                   : cut_answer(result.echo, result.data, result.part_sizes, frame_limit(start));
  for (std::size_t i = 1; i < parts.size(); ++i) parts[i].insert(0, result.part_lead);
  Reply reply{true, parts.front(), parts.size() > 1, {}};
  if (parts.size() > 1) {
    // Resetting the exchange leaves nothing from an earlier exchange on this key; only the parts
    // after the first are stored.
    auto& exchange = exchanges_[key];
    exchange = {};
    exchange.command = std::string(command);
    exchange.parts.assign(parts.begin() + 1, parts.end());
  }
  return reply;
}

Channel::Reply Channel::respond(const ReceivedFrame& frame, int station, const std::string& key) {
  // Looked up before the checks so that the branches below can share it.
  auto it = exchanges_.find(key);
  if (!frame.readable) return {true, error_content(error_code::kFormat), false, "no check code"};
  if (!frame.check_ok) {
    return {true, error_content(error_code::kCheckCode), false, "check code wrong"};
  }

  const std::string& body = frame.body;
  // A repeat request returns the last reply sent to this key unchanged, with only a new note. A
  // key that has had nothing sent gets a sequence error.
  if (body == kRepeatRequest) {
    const auto last = last_sent_.find(key);
    if (last == last_sent_.end()) {
      return {true, error_content(error_code::kSequence), false, "nothing to repeat"};
    }
    Reply again = last->second;
    again.note = "repeated";
    return again;
  }
  if (!body.empty() && body[0] == kCommandMark) {
    if (it != exchanges_.end()) exchanges_.erase(it);  // a new command ends any open exchange
    std::string command = body.substr(1);
    // The first frame of a continued request only starts collecting. The command runs when a frame
    // without the continue mark ends it.
    if (frame.continued) {
      auto& exchange = exchanges_[key];
      exchange.command = command;
      exchange.collecting = true;
      exchange.request = command;
      if (station != 0) begin_continued_command(model_, station, command);
      return {true, {}, true, "continued request"};
    }
    return run(station, frame.start, command, key);
  }

  // An empty continued frame asks for the next stored part. The exchange is erased together with
  // its last part, so a further request gets the sequence error.
  if (it != exchanges_.end() && !it->second.parts.empty() && body.empty() && frame.continued) {
    Exchange& exchange = it->second;
    std::string part = exchange.parts.front();
    exchange.parts.erase(exchange.parts.begin());
    bool more = !exchange.parts.empty();
    if (!more) exchanges_.erase(it);
    return {true, part, more, "next part"};
  }

  if (it != exchanges_.end() && it->second.collecting) {
    Exchange& exchange = it->second;
    exchange.request += body;
    // After each frame, the gathered request is checked against a limit chosen for its command.
    if (exchange.request.size() > continued_command_limit(exchange.command)) {
      exchanges_.erase(it);
      return {true, error_content(error_code::kFormat), false, "continued request too long"};
    }
    if (frame.continued) return {true, {}, true, "continued request"};
    std::string command = exchange.request;
    exchanges_.erase(it);
    return run(station, frame.start, command, key);
  }

  return {true, error_content(error_code::kSequence), false, "nothing to continue"};
}

Outcome Channel::handle(std::string_view frame_text, std::string_view request_header,
                        const LinePace* pace) {
  const LineSpan* received = pace != nullptr ? &pace->received : nullptr;
  auto frame = parse_frame(frame_text);
  if (!frame) {
    log_received(request_header, frame_text, "unreadable frame: not answered", received);
    return {};
  }
  // The frame's station text is the key for exchanges and repeat replies, so each station text
  // keeps its own state on this channel.
  const std::string& key = frame->station;
  bool broadcast = key == kStationBroadcast;
  int station = 0;
  // Reset on every frame so that run never uses a stop left from an earlier frame.
  network_stop_.reset();
  const std::optional<NetworkPlan> network = broadcast ? std::nullopt : model_.network();
  if (network) {
    // On a network the route of the line decides which PLC a numbered
    // frame reaches; none is reached past a station that is gone.
    network_stop_ = reach_station(*network, model_.route(), key, model_.presence());
    if (!network_stop_) {
      log_received(request_header, frame_text, "no such station on the network: not answered", received);
      return {};
    }
    station = network->plcs[static_cast<std::size_t>(network_stop_->plc)].model_station;
    if (frame->start == kStartLong && !model_.status(station).extended_commands) {
      log_received(request_header, frame_text, "long frame not understood: not answered", received);
      return {};
    }
  } else if (!broadcast) {
    // The texts for the line's own station and for the unit both go to the model's line station;
    // any other text is parsed as a number.
    auto number = key == kStationOnLine || key == kStationUnit
                      ? std::optional<int>(model_.line_station())
                      : station_number(key);
    if (!number || !model_.station_present(*number)) {
      log_received(request_header, frame_text, "no such station: not answered", received);
      return {};
    }
    station = *number;
    if (frame->start == kStartLong && !model_.status(station).extended_commands) {
      log_received(request_header, frame_text, "long frame not understood: not answered", received);
      return {};
    }
  }

  // The command the fault script is asked about: the new command, or the open exchange's command
  // for a continuation frame, or otherwise the raw body.
  std::string command;
  if (!frame->body.empty() && frame->body[0] == kCommandMark) {
    command = frame->body.substr(1);
  } else if (auto it = exchanges_.find(key); it != exchanges_.end()) {
    command = it->second.command;
  } else {
    command = frame->body;
  }

  std::optional<Fault> fault;
  // Broadcast frames never take a fault.
  if (!broadcast) fault = faults_.take(station, command);
  std::string fault_note = fault ? std::string("fault: ") + fault_kind_name(fault->kind) : "";
  if (fault && (fault->kind == FaultKind::no_answer || fault->kind == FaultKind::close_connection)) {
    log_received(request_header, frame_text, fault_note, received);
    // No reply is built; a close_connection fault also tells the caller to close the connection.
    return {{}, 0, fault->kind == FaultKind::close_connection};
  }

  Reply reply;
  if (fault && fault->kind == FaultKind::error_reply) {
    reply = {true, error_content(fault->error_code), false, {}};
  } else if (frame_text.size() > frame_limit(frame->start)) {
    reply = {true, error_content(error_code::kFormat), false, "frame too long"};
  } else {
    reply = respond(*frame, station, key);
  }
  // Broadcast frames and replies not meant to be sent are only logged, and they do not replace the
  // last reply.
  if (broadcast || !reply.send) {
    log_received(request_header, frame_text,
                 broadcast ? "to every station: not answered" : reply.note, received);
    return {};
  }
  // Stored before any fault spoils the frame, so a repeat request gets the unspoilt reply content.
  last_sent_[key] = reply;
  std::string note = fault_note;
  if (!reply.note.empty()) note += (note.empty() ? "" : "; ") + reply.note;
  log_received(request_header, frame_text, note, received);

  std::string station_out = key;
  if (fault && fault->kind == FaultKind::other_station) {
    // Without a given station, station % kLastStation + 1 names the next station, and kLastStation
    // itself wraps around to 1.
    int other = fault->other_station >= 1 ? fault->other_station : station % kLastStation + 1;
    station_out = station_text(other);
  }
  std::string out = build_frame(frame->start, station_out, reply.content, reply.continued);
  Outcome outcome;
  Spoilt spoilt = fault ? spoil(out, *fault) : Spoilt{{}, out.size(), 0};
  outcome.delay_ms = spoilt.delay_ms;
  std::size_t keep = spoilt.keep;
  const std::string& noise = spoilt.noise;
  if (fault && fault->kind == FaultKind::split_reply) {
    outcome.piece = static_cast<std::size_t>(fault->piece);
  }
  std::string header;
  const bool bare = fault && fault->kind == FaultKind::bare_reply;
  // The header is built from the full frame length, even when a cut_short fault sends fewer
  // characters.
  if (!request_header.empty() && !bare) header = ether_reply_header(request_header, out.size());
  std::string sent_text = noise + out.substr(0, keep);
  // On the wire the noise goes before the header, while the logged sent text has no header.
  outcome.wire = header.empty() ? sent_text : noise + header + out.substr(0, keep);
  // The pause falls inside the frame, whatever noise and header go first.
  outcome.pause_at = outcome.wire.size() - std::min(keep, out.size()) + std::min(spoilt.pause_at, keep);
  outcome.pause_ms = spoilt.pause_ms;
  LogEntry sent{0, id_, Direction::sent, header, sent_text, fault_note};
  if (pace != nullptr) {
    // The reply starts a turnaround plus any delay after the request ended. It lasts the pause
    // plus one byte time for each wire byte.
    outcome.line_start = pace->received.end + pace->turnaround +
                         std::chrono::milliseconds(outcome.delay_ms);
    const LineSpan span{outcome.line_start,
                        outcome.line_start + std::chrono::milliseconds(outcome.pause_ms) +
                            pace->byte_time * static_cast<std::int64_t>(outcome.wire.size())};
    sent = entry_at(&span, std::move(sent));
  }
  log_.add(std::move(sent));
  return outcome;
}

}  // namespace plcsim
