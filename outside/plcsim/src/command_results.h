// What command handlers answer: a success that repeats part of the command
// before its data, or a refusal with the PLC's two-character error code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "plcsim/command_engine.h"

namespace plcsim {

// `echo` is the part of the command the answer repeats; `unit` data
// characters stay in one frame part; `lead` data characters (a header) stay
// in the first part of a long answer.
inline CommandResult answer(std::string echo, std::string data = {}, std::size_t unit = 1,
                            std::size_t lead = 0) {
  CommandResult r;
  r.ok = true;
  r.echo = std::move(echo);
  r.data = std::move(data);
  r.unit = unit;
  r.lead = lead;
  return r;
}

inline CommandResult failure(std::string_view code) {
  CommandResult r;
  r.code = std::string(code);
  return r;
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace plcsim
