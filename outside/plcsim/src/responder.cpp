/*
 * Plays a scripted peer: queued answers, bytes to send unasked, an echo flag and a quiet time, all
 * under one mutex, with every byte received and sent added to the log. ScriptedWrites gathers what
 * one channel reads into a single write until the line has been quiet for quiet_ms, then hands the
 * write to Responder::answer for the next queued answer. Unasked bytes go out on the next take,
 * whether or not the script is on. Escaped text is unescaped first; a bad escape returns an error
 * and queues nothing.
 */
#include "plcsim/responder.h"

#include <utility>

#include "plcsim/byte_escapes.h"

namespace plcsim {
namespace {

platform::Result<std::string> unescaped(std::string_view escaped) {
  auto bytes = unescape_bytes(escaped);
  if (!bytes) return platform::make_error("bad byte escape in \"" + std::string(escaped) + "\"");
  return *bytes;
}

LogEntry entry(std::uint32_t channel, Direction direction, std::string text, std::string note) {
  LogEntry e;
  e.channel = channel;
  e.direction = direction;
  e.text = std::move(text);
  e.note = std::move(note);
  return e;
}

}  // namespace

void Responder::set_on(bool on) {
  std::lock_guard lock(mutex_);
  on_ = on;
}

bool Responder::on() const {
  std::lock_guard lock(mutex_);
  return on_;
}

platform::Status Responder::add_answer(std::string_view escaped) {
  auto bytes = unescaped(escaped);
  if (!bytes) return bytes.error();
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(*bytes));
  return {};
}

void Responder::set_echo(bool echo) {
  std::lock_guard lock(mutex_);
  echo_ = echo;
}

void Responder::set_quiet_ms(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  quiet_ms_ = ms;
}

std::uint32_t Responder::quiet_ms() const {
  std::lock_guard lock(mutex_);
  return quiet_ms_;
}

platform::Status Responder::say(std::string_view escaped) {
  auto bytes = unescaped(escaped);
  if (!bytes) return bytes.error();
  std::lock_guard lock(mutex_);
  unasked_ += *bytes;
  return {};
}

std::vector<std::string> Responder::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::size_t Responder::answers_left() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

// The write is always recorded and logged. The echo, when on, comes before the next answer; with
// no answers left, only the echo goes out, if any. A sent entry is logged only when there is
// something to send.
std::string Responder::answer(std::string_view write, std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  writes_.emplace_back(write);
  std::string wire = echo_ ? std::string(write) : std::string();
  std::string note = "scripted";
  if (answers_.empty()) {
    note += ": no answer left, not answered";
  } else {
    wire += answers_.front();
    answers_.pop_front();
  }
  log_.add(entry(channel, Direction::received, std::string(write), note));
  if (!wire.empty()) log_.add(entry(channel, Direction::sent, wire, echo_ ? "echo and answer" : ""));
  return wire;
}

// Empties the unasked bytes and returns what they held; an empty result logs nothing.
std::string Responder::take_unasked(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  if (!unasked_.empty()) log_.add(entry(channel, Direction::sent, unasked_, "unasked"));
  return std::exchange(unasked_, {});
}

// Must also be called with no bytes as time passes, since only such calls can end a write. The
// unsigned difference stays correct across a wrap of the tick count. Example with quiet_ms 50:
// bytes at 1000, an empty call at 1030 does nothing, and one at 1060 sends the answer. While the
// script is off, a half-gathered write is dropped and false lets the caller treat the bytes as
// usual.
bool ScriptedWrites::take(std::string_view bytes, std::uint32_t now_ms, std::string& out) {
  out = responder_.take_unasked(channel_);
  if (!responder_.on()) {
    write_.clear();
    return false;
  }
  if (!bytes.empty()) {
    write_.append(bytes);
    write_at_ = now_ms;
  } else if (!write_.empty() && now_ms - write_at_ >= responder_.quiet_ms()) {
    out += responder_.answer(write_, channel_);
    write_.clear();
  }
  return true;
}

}  // namespace plcsim
