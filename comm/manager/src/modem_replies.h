// What a modem says, read as the modem line needs it: the result codes in
// digits and the result words, the answer to a dial, the status text of an
// unsolicited reply, the caller's number of a ring, and the escape
// character of the initialisation text. Pure functions of the text.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace commmanager {

// Result codes in digits.
inline constexpr int kModemOk = 0;
inline constexpr int kModemRing = 2;
inline constexpr int kModemNoCarrier = 3;
inline constexpr int kModemError = 4;
inline constexpr int kModemNoDialtone = 6;
inline constexpr int kModemBusy = 7;
inline constexpr int kModemNoAnswer = 8;
inline constexpr int kModemConnect = 10;  // what "CONNECT" and "%%%" read as

inline constexpr std::string_view kWordOk = "OK";
inline constexpr std::string_view kWordConnect = "CONNECT";
inline constexpr std::string_view kWordRing = "RING";
inline constexpr std::string_view kRemoteConnect = "%%%";
inline constexpr std::string_view kWordNoCarrier = "NO CARRIER";

struct ModemWord {
  std::string_view word;
  int code;
};
// The words that end a call or an attempt at one. The dial-tone word is
// matched as modems of this suite spell it.
inline constexpr std::array<ModemWord, 5> kFailureWords{{
    {kWordNoCarrier, kModemNoCarrier},
    {"ERROR", kModemError},
    {"NO DAILTONE", kModemNoDialtone},
    {"BUSY", kModemBusy},
    {"NO ANSWER", kModemNoAnswer},
}};

bool holds_failure_word(std::string_view text);

// The result code in digits at the start of `text` (after blanks, CR and
// LF): one to three digits not followed by another digit; none otherwise.
std::optional<int> leading_result_code(std::string_view text);

// NO CARRIER, ERROR, NO DAILTONE, BUSY, NO ANSWER.
bool is_failure_code(int code);

// The reply is one of `codes`: in digits its result code, in words the
// word of one of them ("OK" for 0).
bool modem_said(std::string_view reply, bool words, std::initializer_list<int> codes);

// A code that means the call is up: any code but OK, RING and the failures
// (connect codes differ with the line speed).
bool is_connect_code(int code);

enum class DialAnswer { connected, ringing, failed, other };
// One reply read while a dial waits. In digits only a result code counts;
// in words, CONNECT, RING and the failure words. "%%%" connects in both.
// Anything else (an echo of the dial, noise) is passed over.
DialAnswer read_dial_answer(std::string_view reply, bool words);

// The status text of an unsolicited reply: "10" for "%%%" anywhere; in
// digits the reply as it came; in words the code of the word it holds,
// else the reply as it came. At most 120 characters.
inline constexpr std::size_t kStatusTextLimit = 120;
struct StatusText {
  std::string text;
  std::optional<int> code;  // none: the text is no result
};
StatusText read_status_text(std::string_view reply, bool words);

// The caller's number of a ring: up to 15 characters from the first "0"
// of the reply; none when the reply holds no "0".
inline constexpr std::size_t kCallerNumberChars = 15;
std::optional<std::string> caller_number(std::string_view reply);

// Whether what the line brought while a call was up (any bytes, as they
// came) holds the modem's answer that the call has ended: "NO CARRIER" in
// words, or in digits a line that is the code 3 alone, ended by its CR.
bool says_call_lost(std::string_view heard, bool words);

// A modem echoes each command it is sent, as it came, until told not to
// (E0). What it answered to `command` in `reply`, the reply read after the
// command went out: past the echo of the command and the line ends after
// it; the reply as it came when it does not begin with that echo. None
// when the reply is the echo alone: the answer is still to come.
std::optional<std::string_view> answer_after_echo(std::string_view reply,
                                                  std::string_view command);

// Whether the modem took its initialisation: its answer begins with the
// code 0, or holds "OK".
bool took_initialisation(std::string_view answer);

// The escape character: the number after "S2=" (or "s2=", up to three
// digits) of the initialisation text when it is below 128, else "+".
char escape_character(std::string_view init_text);

// A dial text goes out as one modem command: a control character in it
// would end that command and start another.
bool dial_text_acceptable(std::string_view dial);

}  // namespace commmanager
