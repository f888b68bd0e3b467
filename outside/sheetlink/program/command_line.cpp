/*
 * Reads sheetctl's arguments into a Command, or into the message that refuses them, without
 * touching the main program. parse_command_line takes any leading --timeout pairs and hands the
 * rest to parse_rest, which picks a parser by the command's name. Requests, whether from the
 * command line or from each line of a batch file, all go through parse_request, which uses
 * split_device for the device. Numbers must fill their whole argument and fall in the range the
 * records allow. Texts are converted to the Japanese code page and measured there, so each limit
 * counts code-page bytes, not UTF-8 bytes.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/process.h"
#include "platform/text.h"

namespace sheetctl {

namespace {

using platform::make_error;
using sheetlink::SheetRequest;

// Every refusal goes through here, so each parser returns its message as the error of its Result.
platform::Error bad(const std::string& message) { return make_error(message); }

// The whole text must be a decimal number: "12a", " 12", "+12" and values outside long long all
// give none, since from_chars stops early, takes no sign '+' or space, or reports out of range.
std::optional<long long> integer(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both bounds are inclusive, so integer_in("255", 0, 255) is accepted and "256" is not.
std::optional<long long> integer_in(std::string_view text, long long low, long long high) {
  const auto value = integer(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// from_chars also reads "inf" and "nan", so the isfinite check is what keeps them out; a number
// too large for a double fails through ec.
std::optional<double> real(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A UTF-8 text in the Japanese code page, at most `max` bytes there.
platform::Result<std::string> code_page_text(const std::string& what, std::string_view utf8, std::size_t max) {
  auto converted = platform::utf8_to_cp932(utf8);
  if (!converted) return bad(what + " cannot be written in the Japanese code page");
  if (converted->size() > max) {
    return bad(what + " has " + std::to_string(converted->size()) + " bytes; at most " + std::to_string(max) +
               " are allowed");
  }
  if (converted->find('\0') != std::string::npos) return bad(what + " holds a NUL character");
  return converted;
}

// "DT100": letters (at most 3) and a decimal number (at most 5 digits).
platform::Status split_device(std::string_view text, SheetRequest& request) {
  // Letters are taken greedily, so "RF" is all letters and fails for having no number, and "DTA1"
  // splits into "DTA" and "1".
  std::size_t letters = 0;
  while (letters < text.size() && is_letter(text[letters])) ++letters;
  const std::string_view number = text.substr(letters);
  if (letters == 0) return bad("the device \"" + std::string(text) + "\" has no device letters");
  if (letters > sheetlink::kDeviceLettersMax) {
    return bad("device letters have at most 3 characters: \"" + std::string(text) + "\"");
  }
  if (number.empty()) return bad("the device \"" + std::string(text) + "\" has no number");
  if (number.size() > sheetlink::kDeviceNumberMax) {
    return bad("device numbers have at most 5 characters: \"" + std::string(text) + "\"");
  }
  // Only the last character of the number may be A to F: "R10F" passes, "R1F0" is refused.
  for (std::size_t i = 0; i < number.size(); ++i) {
    // Contacts end in a hexadecimal bit digit ("R10F").
    const char c = number[i];
    const bool hex = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!is_digit(c) && !(hex && i + 1 == number.size())) {
      return bad("the device number \"" + std::string(number) + "\" is not a number");
    }
  }
  // Only the letters and digits themselves are copied; nothing here writes a terminator, and the
  // lengths were already bounded by the two maximums above.
  std::memcpy(request.device, text.data(), letters);
  std::memcpy(request.number, number.data(), number.size());
  return {};
}

// KIND STATION DEVICE [options], from `args` starting at `at`.
platform::Result<sheetlink::BatchItem> parse_request(const std::vector<std::string>& args, std::size_t at,
                                                     sheetlink::SheetExtra* extra) {
  // Three fixed arguments are needed before any option; "-" as the device still counts as one of
  // them.
  if (args.size() < at + 3) return bad("a request needs a kind, a station and a device");
  sheetlink::BatchItem item;
  SheetRequest& r = item.request;
  const auto kind = integer(args[at]);
  if (!kind || (*kind != sheetlink::kRequestContact && *kind != sheetlink::kRequestWord &&
                *kind != sheetlink::kRequestText && *kind != sheetlink::kRequestStation)) {
    return bad("request kinds are 1 (contact or event), 2 (word), 3 (text) and 5 (station): \"" + args[at] + "\"");
  }
  r.kind = static_cast<std::int16_t>(*kind);
  // 255 is accepted as a station here, meaning all of them, as the message says.
  const auto station = integer_in(args[at + 1], 0, 255);
  if (!station) return bad("stations are 0 to 254, or 255 for all: \"" + args[at + 1] + "\"");
  r.station = static_cast<std::int16_t>(*station);
  // A station switch names no device.
  if (args[at + 2] != "-") {
    if (auto split = split_device(args[at + 2], r); !split) return split.error();
  }
  // No option sets the background colour, so each request built here carries -1.
  item.value.back_colour = -1;

  bool value_given = false;
  bool text_given = false;
  // Each option takes exactly one value, so i moves two places per pass and an option at the very
  // end is refused.
  for (std::size_t i = at + 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) return bad(option + " needs a value");
    const std::string& text = args[++i];
    auto small = [&](long long low, long long high) -> platform::Result<std::int16_t> {
      const auto n = integer_in(text, low, high);
      if (!n) return bad(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high));
      return static_cast<std::int16_t>(*n);
    };
    // Starts as a success so that options that do not go through small pass the check at the end
    // of the loop.
    platform::Result<std::int16_t> number = std::int16_t{0};
    if (option == "--form") {
      number = small(-32768, 32767);
      if (number) r.form = *number;
    } else if (option == "--operation") {
      number = small(-32768, 32767);
      if (number) r.operation = *number;
    } else if (option == "--value") {
      const auto v = real(text);
      if (!v) return bad("--value needs a number");
      item.value.value = *v;
      value_given = true;
    } else if (option == "--bits") {
      // The state that operations other than -1, 0 and 1 take from the
      // first 32 bits of the value area.
      const auto v = integer_in(text, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max());
      if (!v) return bad("--bits needs a 32-bit number");
      const std::int32_t bits = static_cast<std::int32_t>(*v);
      // This writes only the first 4 bytes of the double, so order matters: --value after --bits
      // replaces them all, and --bits after --value keeps the rest of that double's bytes. --bits
      // does not count as a value for a word request.
      std::memcpy(&item.value.value, &bits, sizeof bits);
    } else if (option == "--text") {
      auto converted = code_page_text("the text", text, sheetlink::kValueTextMax);
      if (!converted) return converted.error();
      std::memcpy(item.value.text, converted->data(), converted->size());
      text_given = true;
    } else if (extra != nullptr && option == "--definition") {
      number = small(-32768, 32767);
      if (number) extra->definition = *number;
    } else if (extra != nullptr && option == "--item-station") {
      number = small(0, 255);
      if (number) extra->station = *number;
    } else if (extra != nullptr && option == "--cell") {
      // "3,4" gives 3 and 4; "3" without a comma leaves second empty and is refused, and "3,4,5"
      // fails because "4,5" is not a number.
      const std::size_t comma = text.find(',');
      const auto first = integer_in(text.substr(0, comma), -32768, 32767);
      const auto second = comma == std::string::npos ? std::nullopt : integer_in(text.substr(comma + 1), -32768, 32767);
      if (!first || !second) return bad("--cell needs two numbers, as 3,4");
      extra->cell[0] = static_cast<std::int16_t>(*first);
      extra->cell[1] = static_cast<std::int16_t>(*second);
    } else {
      return bad("unknown request option " + option);
    }
    if (!number) return number.error();
  }
  // The main program writes a word or text request's value to the PLC before
  // it reads the device back: left out, it would write 0 or an empty text.
  if (r.kind == sheetlink::kRequestWord && !value_given) {
    return bad("a word request writes its value to the device: give it with --value");
  }
  if (r.kind == sheetlink::kRequestText && !text_given) {
    return bad("a text request writes its text to the device: give it with --text (--text \"\" for none)");
  }
  // Only a text request's --form is limited; other kinds keep whatever --form was given.
  if (r.kind == sheetlink::kRequestText && r.form > static_cast<std::int16_t>(sheetlink::kTextWordsMax)) {
    return bad("a text request reads at most " + std::to_string(sheetlink::kTextWordsMax) + " words: --form " +
               std::to_string(r.form));
  }
  return item;
}

// Book and sheet names share the one limit kNameMax.
platform::Result<std::string> name_text(const std::string& what, const std::string& utf8) {
  return code_page_text(what, utf8, sheetlink::kNameMax);
}

platform::Result<Command> parse_sheet_command(const std::vector<std::string>& args, std::size_t at) {
  if (args.size() <= at) return bad("a command needs its type: 1, 2, 3, 4, 10, 11 or 99");
  const auto type = integer(args[at]);
  const bool known = type && (*type == sheetlink::kCommandStart || *type == sheetlink::kCommandReread ||
                              *type == sheetlink::kCommandPublishAll || *type == sheetlink::kCommandRereadCollecting ||
                              *type == sheetlink::kCommandReload || *type == sheetlink::kCommandClose ||
                              *type == sheetlink::kCommandStop);
  if (!known) return bad("command types are 1, 2, 3, 4, 10, 11 and 99: \"" + args[at] + "\"");
  SheetCommand command;
  command.type = static_cast<std::int16_t>(*type);
  // Options come in pairs; if --book or --sheet appears twice, the later value is kept.
  for (std::size_t i = at + 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return bad(args[i] + " needs a value");
    platform::Result<std::string> name = std::string();
    if (args[i] == "--book") {
      name = name_text("the book name", args[i + 1]);
      if (name) command.book = *name;
    } else if (args[i] == "--sheet") {
      name = name_text("the sheet name", args[i + 1]);
      if (name) command.sheet = *name;
    } else {
      return bad("unknown command option " + args[i]);
    }
    if (!name) return name.error();
  }
  return Command{command};
}

platform::Result<Command> parse_mail_reset(const std::vector<std::string>& args, std::size_t at) {
  MailResetCommand command;
  // No triples at all is allowed and gives an empty list of paths; at never exceeds args.size()
  // here, as parse_rest only calls with a name present.
  if ((args.size() - at) % 3 != 0) return bad("mail-reset takes DEFINITION BOOK CELL-DATA triples");
  for (std::size_t i = at; i < args.size(); i += 3) {
    const auto definition = integer_in(args[i], 0, static_cast<long long>(sheetlink::kMailDefinitionCount) - 1);
    if (!definition) return bad("mail definitions are numbered 0 to 99: \"" + args[i] + "\"");
    auto book = code_page_text("the book path", args[i + 1], sheetlink::kMailPathMax);
    if (!book) return book.error();
    auto cells = code_page_text("the cell-data path", args[i + 2], sheetlink::kMailPathMax);
    if (!cells) return cells.error();
    // The same definition given twice is kept twice; nothing here merges them.
    command.paths.push_back({static_cast<std::int16_t>(*definition), *book, *cells});
  }
  return Command{command};
}

platform::Result<Command> parse_watch(const std::vector<std::string>& args, std::size_t at) {
  WatchCommand command;
  for (std::size_t i = at; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return bad(args[i] + " needs a value");
    if (args[i] == "--count") {
      // 0 is accepted, which the command keeps as "until the main program ends".
      const auto n = integer_in(args[i + 1], 0, 1000000);
      if (!n) return bad("--count needs a number of announcements");
      command.count = static_cast<int>(*n);
    } else if (args[i] == "--mail-book" || args[i] == "--mail-data") {
      auto path = code_page_text("the path", args[i + 1], sheetlink::kMailPathMax);
      if (!path) return path.error();
      (args[i] == "--mail-book" ? command.mail_book : command.mail_cell_data) = *path;
    } else {
      return bad("unknown watch option " + args[i]);
    }
  }
  return Command{command};
}

// The caller guarantees args[at] exists; rest counts the arguments after the command's name.
platform::Result<Command> parse_rest(const std::vector<std::string>& args, std::size_t at) {
  const std::string& name = args[at];
  const std::size_t rest = args.size() - at - 1;
  if (name == "help" || name == "--help" || name == "-h") return Command{HelpCommand{}};
  if (name == "request") {
    RequestCommand command;
    auto item = parse_request(args, at + 1, &command.extra);
    if (!item) return item.error();
    command.request = item->request;
    command.value = item->value;
    return Command{command};
  }
  if (name == "batch") {
    if (rest != 1) return bad("batch needs one file");
    return Command{BatchCommand{args[at + 1]}};
  }
  if (name == "command") return parse_sheet_command(args, at + 1);
  if (name == "event" || name == "events") {
    EventCommand command;
    // events takes no argument and leaves number empty, which the command reads as a list of the
    // events that are on.
    if (name == "events") return rest == 0 ? platform::Result<Command>(Command{command}) : bad("events takes nothing");
    if (rest < 1 || rest > 2) return bad("event needs an event (V12 or 18) and optionally 0 or 1");
    // parse_event accepts both "V12" and "18", which name the same event.
    command.number = parse_event(args[at + 1]);
    if (!command.number) return bad("events are V0 to V99F, or 0 to 1599: \"" + args[at + 1] + "\"");
    if (rest == 2) {
      if (args[at + 2] != "0" && args[at + 2] != "1") return bad("an event is set to 0 or 1");
      command.set = args[at + 2] == "1";
    }
    return Command{command};
  }
  if (name == "collect") {
    if (rest != 1 || (args[at + 1] != "on" && args[at + 1] != "off")) return bad("collect needs on or off");
    return Command{CollectCommand{args[at + 1] == "on"}};
  }
  if (name == "cyclic") {
    if (rest != 3) return bad("cyclic needs TIMER STATE INTERVAL");
    // All three numbers are parsed first, and the first one that failed, in the order timer,
    // state, interval, decides the message.
    const auto timer = integer_in(args[at + 1], 1, static_cast<long long>(sheetlink::kCyclicTimerCount));
    const auto state = integer_in(args[at + 2], 0, 1);
    const auto interval = integer_in(args[at + 3], 0, std::numeric_limits<std::int32_t>::max());
    if (!timer) return bad("cyclic timers are 1 to 100");
    if (!state) return bad("a cyclic timer's state is 0 (stop) or 1 (run)");
    if (!interval) return bad("the interval is a number of seconds");
    return Command{CyclicCommand{static_cast<std::int16_t>(*timer), static_cast<std::int16_t>(*state),
                                 static_cast<std::int32_t>(*interval)}};
  }
  if (name == "station-check") {
    return rest == 0 ? platform::Result<Command>(Command{StationCheckCommand{}}) : bad("station-check takes nothing");
  }
  if (name == "mail-reset") return parse_mail_reset(args, at + 1);
  if (name == "watch") return parse_watch(args, at + 1);
  if (name == "messages") {
    MessagesCommand command;
    if (rest == 0) return Command{command};
    // The value must be exactly "0" or "3": "00" or "03" is refused, as no number parsing is done.
    if (rest != 2 || args[at + 1] != "--ack" || (args[at + 2] != "0" && args[at + 2] != "3")) {
      return bad("messages takes --ack 0 or --ack 3");
    }
    command.ack = static_cast<std::int16_t>(args[at + 2] == "0" ? 0 : 3);
    return Command{command};
  }
  if (name == "status") return rest == 0 ? platform::Result<Command>(Command{StatusCommand{}}) : bad("status takes nothing");
  return bad("unknown command \"" + name + "\"");
}

}  // namespace

// A leading V takes one to three characters: all but the last are the decimal word, 0 to 99, and
// the last is the hexadecimal bit. "V12" is 1*16+2 = 18, "V5" is word 0 and bit 5, and "V99F" is
// 99*16+15 = 1599; "V100" is refused because word 10 would be fine but "V1000" is too long, while
// "V" alone is refused.
std::optional<std::int16_t> parse_event(std::string_view text) {
  if (!text.empty() && (text[0] == 'V' || text[0] == 'v')) {
    // Decimal word digits, then one hexadecimal bit digit.
    const std::string_view digits = text.substr(1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    const std::string_view word_text = digits.substr(0, digits.size() - 1);
    const char bit_char = digits.back();
    int bit = -1;
    if (is_digit(bit_char)) bit = bit_char - '0';
    if (bit_char >= 'A' && bit_char <= 'F') bit = bit_char - 'A' + 10;
    if (bit_char >= 'a' && bit_char <= 'f') bit = bit_char - 'a' + 10;
    const auto word = word_text.empty() ? std::optional<long long>(0) : integer_in(word_text, 0, 99);
    if (bit < 0 || !word) return std::nullopt;
    return static_cast<std::int16_t>(*word * 16 + bit);
  }
  // Without a V the text is the plain event number, 0 to kEventCount - 1.
  const auto n = integer_in(text, 0, static_cast<long long>(sheetlink::kEventCount) - 1);
  if (!n) return std::nullopt;
  return static_cast<std::int16_t>(*n);
}

platform::Result<Invocation> parse_command_line(const std::vector<std::string>& args) {
  Invocation invocation;
  std::size_t at = 0;
  // --timeout may be given more than once; the last one wins, and each one sets timeout_given.
  while (at < args.size() && args[at] == "--timeout") {
    const auto ms = at + 1 < args.size() ? integer_in(args[at + 1], 1, 3600000) : std::nullopt;
    if (!ms) return bad("--timeout needs a number of milliseconds (1 to 3600000)");
    invocation.timeout_ms = static_cast<std::uint32_t>(*ms);
    invocation.timeout_given = true;
    at += 2;
  }
  // Checked here so that parse_rest may read args[at] without a bounds check.
  if (at >= args.size()) return bad("no command given");
  auto command = parse_rest(args, at);
  if (!command) return command.error();
  invocation.command = std::move(*command);
  return invocation;
}

// Splits on '\n' and drops a trailing '\r', so files with either line ending read the same.
platform::Result<std::vector<sheetlink::BatchItem>> parse_batch(std::string_view text) {
  std::vector<sheetlink::BatchItem> items;
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so an error names the line as it stands
    // in the file.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = platform::trim(line);
    if (line.empty() || line.front() == '#') continue;
    // Checked before a new line is parsed, so the first request beyond kBatchItemMax is refused
    // even if it is valid.
    if (items.size() == sheetlink::kBatchItemMax) {
      return bad("a batch holds at most " + std::to_string(sheetlink::kBatchItemMax) + " requests");
    }
    // Each line is split into arguments and read from position 0 as a request would be, without
    // the extra options.
    auto item = parse_request(platform::split_command_line(line), 0, nullptr);
    if (!item) return bad("line " + std::to_string(line_number) + ": " + item.error().message);
    items.push_back(*item);
  }
  // A file holding only blank and comment lines is refused, as an empty one is.
  if (items.empty()) return bad("the batch holds no request");
  return items;
}

// The default time-out is spliced in from kDefaultTimeoutMs, so the text follows that constant.
std::string usage() {
  return R"(usage: sheetctl [--timeout MS] COMMAND ...
Plays the spreadsheet side of the main program through sheetlink.

  --timeout MS          how long a request, command or answer waits for the
                        main program's answer (default )" +
         std::to_string(kDefaultTimeoutMs) + R"(); for watch also
                        how long it waits for the next announcement (without
                        it, watch waits until the main program ends)

  request KIND STATION DEVICE [--form N] [--operation N] [--value X] [--bits N]
          [--text TEXT] [--definition N] [--cell A,B] [--item-station S]
      a single request; KIND 1 contact or event, 2 word, 3 text, 5 station;
      DEVICE as DT100, R10F or V12 (- for none); a word request writes
      --value and a text request --text (both are required: the main
      program writes them before it reads the device back); --form of a
      text request is its number of words, at most 16; prints the result
      the main program puts
  batch FILE            one request per line, written as for request
  command TYPE [--book NAME] [--sheet NAME]
      TYPE 1 start, 2 read the sheet again, 3 publish all, 4 read again
      while collecting, 10 reload, 11 close, 99 stop
  event EVENT [0|1]     reads or sets an event (V12 or 18)
  events                lists the events that are on
  collect on|off        switches collection on or off
  cyclic TIMER STATE INTERVAL
                        runs (1) or stops (0) cyclic timer 1..100, interval in seconds
  station-check         has the main program check its stations
  mail-reset [DEFINITION BOOK CELL-DATA]...
                        keeps the paths of mail definitions and answers the mail status
  watch [--count N] [--mail-book PATH] [--mail-data PATH]
                        takes and answers what the main program announces;
                        an answer refused while another exchange is open is
                        tried again until the time-out; a mail status is
                        answered with the book and cell-data paths given (the
                        main program takes cell-data files only from the
                        folder MailCellData of its work folder, and deletes
                        them once read)
  messages [--ack 0|3]  shows the message channels; --ack presses a button
  status                shows the main program's state

One exchange is open with the main program at a time: another is refused
(exit 1) until it is answered or its requester stops waiting (a time-out); a
late answer to one given up is not taken for the next one's. A station check,
mail reset or watch answer given up still keeps another of these three out
until the main program has answered it.

Exit codes: 0 done, 1 refused, 2 no main program, 3 time-out, 4 bad input.
)";
}

}  // namespace sheetctl
