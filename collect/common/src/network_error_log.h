// The network-error log: the text of a failed PLC exchange, and the ring of
// 105-byte records in <work folder>/LOG that keeps the last 1000 of them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "commonlib/neterr_log_records.h"
#include "platform/clock.h"

namespace commonlib {

// Result code of an exchange that is not worth logging.
inline constexpr int kNotLoggedResult = 512;

// (kind, line, language) -> message text.
using MessageLookup = std::function<std::string(int kind, int line, int language)>;

// "<< Node:1 COMMAND:RD >> " + the error text, in the heading language
// (Japanese for 0, English otherwise).
std::string build_neterr_text(int node, int command, int language, std::string_view error_text,
                              const MessageLookup& lookup);

NetErrRecord make_neterr_record(int number, const platform::LocalTime& time, int language,
                                std::string_view text);

enum class NetErrAppend {
  logged,
  no_work_folder,  // empty, or not an existing folder
  failed,          // the LOG folder or a file could not be made or written
};

// Appends one record to the ring in `work_folder`/LOG.
NetErrAppend append_neterr(const std::filesystem::path& work_folder, std::string_view text,
                           const platform::LocalTime& time, int language);

}  // namespace commonlib
