/*
 * Turns the program's argument list into a CommandLine, checks each value as it is read and then
 * the combinations of options, and afterwards applies the PLC-related settings to a PlcModel. Most
 * values are parsed once and stored as parsed; dial scripts and byte responses are checked here
 * but kept as their raw text. Status fields are checked against a scratch StationStatus while
 * parsing, so that apply_model_options can later apply them to every chosen station without
 * checking again. usage returns the help text that lists these options.
 */
#include "plcsim/command_line.h"

#include <algorithm>
#include <charconv>

#include "plcsim/byte_escapes.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {

namespace {

// Four numbers 0..255 with dots between them.
bool is_ipv4_text(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255) {
      return false;
    }
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

platform::Error bad(const std::string& message) { return platform::make_error(message); }

// Decimal, or hexadecimal after "0x".
std::optional<long long> integer(std::string_view text) {
  int base = 10;
  // The "0x" prefix counts only with at least one character after it; "0x" alone is parsed as
  // decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Trailing characters and values outside long long are refused. from_chars takes no '+' sign, so
  // "+5" fails, while "-5" gives -5.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

platform::Result<TcpAddress> address(const std::string& option, const std::string& text) {
  // The split is at the last colon, so the host part may itself hold colons. A missing colon, an
  // empty host, a port that is not a number, and a port above 65535 are all refused; port 0 passes
  // here.
  std::size_t colon = text.rfind(':');
  auto port = colon == std::string::npos ? std::nullopt : integer(text.substr(colon + 1));
  if (colon == 0 || !port || *port < 0 || *port > 65535) {
    return bad(option + " needs HOST:PORT, got \"" + text + "\"");
  }
  return TcpAddress{text.substr(0, colon), static_cast<std::uint16_t>(*port)};
}

platform::Result<int> station_number(const std::string& option, const std::string& text) {
  auto n = integer(text);
  // Any number outside kFirstStation..kLastStation is refused, with the option's name in the
  // message.
  if (!n || *n < kFirstStation || *n > kLastStation) {
    return bad(option + " needs a station 1..64, got \"" + text + "\"");
  }
  return static_cast<int>(*n);
}

platform::Result<StatusSetting> status_setting(const std::string& text) {
  StatusSetting setting;
  // scratch only takes each field so that apply_status_field checks its name and range now; its
  // values are dropped.
  StationStatus scratch;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Items are split at blanks or commas, and empty items are skipped, so "model=1,, version=2"
    // holds two fields.
    std::size_t end = text.find_first_of(" ,", pos);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    auto value = eq == std::string::npos ? std::nullopt : integer(item.substr(eq + 1));
    // Every item needs "=" and a number, "station" included, and station's number must also be a
    // station number.
    if (!value) return bad("--status: expected name=number, got \"" + item + "\"");
    std::string name = item.substr(0, eq);
    if (name == "station") {
      auto st = station_number("--status station", item.substr(eq + 1));
      if (!st) return st.error();
      setting.station = *st;
      continue;
    }
    if (auto ok = apply_status_field(scratch, name, *value); !ok) return ok.error();
    setting.fields.emplace_back(name, *value);
  }
  // A setting made only of "station=N" is refused: it must change at least one field.
  if (setting.fields.empty()) return bad("--status: no field given in \"" + text + "\"");
  return setting;
}

}  // namespace

platform::Result<AnswerSetting> parse_answer_setting(const std::string& text) {
  AnswerSetting setting;
  std::string rest = text;
  // The optional "station=N" ends at the first blank. Without a blank the whole text after
  // "station=" is the number, nothing is left for PREFIX=DATA, and the text is refused.
  if (rest.rfind("station=", 0) == 0) {
    const std::size_t blank = rest.find(' ');
    const std::string number = rest.substr(8, blank == std::string::npos ? blank : blank - 8);
    auto st = station_number("--answer station", number);
    if (!st) return st.error();
    setting.station = *st;
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  }
  // The split is at the first '=', so DATA may contain '='. PREFIX must not be empty; DATA may be
  // empty.
  const std::size_t eq = rest.find('=');
  if (eq == std::string::npos || eq == 0) {
    return bad("--answer: expected [station=N] PREFIX=DATA, got \"" + text + "\"");
  }
  setting.prefix = rest.substr(0, eq);
  setting.data = rest.substr(eq + 1);
  // The answer goes into a frame: it must not end it or change its framing.
  for (const char c : setting.prefix + setting.data) {
    // Only characters 0x20 to 0x7E may appear, in the prefix and in the data alike.
    if (c < 0x20 || c > 0x7E) return bad("--answer: only printable characters, got \"" + text + "\"");
  }
  return setting;
}

platform::Status apply_status_field(StationStatus& s, const std::string& name, long long v) {
  // Each field's range matches its width: 0..0xFF for a byte, 0..0xFFFF for a word, and otherwise
  // the digits it is printed with, such as 0..9999 for ext-value1.
  auto in = [&](long long low, long long high) { return v >= low && v <= high; };
  auto out_of_range = [&] {
    return bad("--status: " + name + "=" + std::to_string(v) + " is out of range");
  };
  if (name == "model") { if (!in(0, 0xFF)) return out_of_range(); s.model_code = static_cast<std::uint8_t>(v); }
  else if (name == "version") { if (!in(0, 0xFFFF)) return out_of_range(); s.version = static_cast<std::uint16_t>(v); }
  else if (name == "capacity") { if (!in(0, 99)) return out_of_range(); s.capacity = static_cast<int>(v); }
  else if (name == "status1") { if (!in(0, 0xFF)) return out_of_range(); s.status1 = static_cast<std::uint8_t>(v); }
  else if (name == "status2") { if (!in(0, 0xFF)) return out_of_range(); s.status2 = static_cast<std::uint8_t>(v); }
  else if (name == "status3") { if (!in(0, 0xFF)) return out_of_range(); s.status3 = static_cast<std::uint8_t>(v); }
  else if (name == "status-word") { if (!in(0, 0xFFFF)) return out_of_range(); s.status_word = static_cast<std::uint16_t>(v); }
  else if (name == "level") { if (!in(0, 2)) return out_of_range(); s.extended_level = static_cast<int>(v); }
  else if (name == "ext-byte1") { if (!in(0, 0xFF)) return out_of_range(); s.ext_byte1 = static_cast<std::uint8_t>(v); }
  else if (name == "ext-digit") { if (!in(0, 9)) return out_of_range(); s.ext_digit = static_cast<int>(v); }
  else if (name == "ext-value1") { if (!in(0, 9999)) return out_of_range(); s.ext_value1 = static_cast<int>(v); }
  else if (name == "ext-value2") { if (!in(0, 9999)) return out_of_range(); s.ext_value2 = static_cast<int>(v); }
  else if (name == "ext-value3") { if (!in(0, 9999)) return out_of_range(); s.ext_value3 = static_cast<int>(v); }
  else if (name == "ext-kind") { if (!in(0, 15)) return out_of_range(); s.ext_kind = static_cast<int>(v); }
  else if (name == "ext-byte2") { if (!in(0, 0xFF)) return out_of_range(); s.ext_byte2 = static_cast<std::uint8_t>(v); }
  else if (name == "ext-long") { if (!in(-0x80000000LL, 0xFFFFFFFFLL)) return out_of_range(); s.ext_long = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
  else if (name == "ext-word") { if (!in(0, 0xFFFF)) return out_of_range(); s.ext_word = static_cast<std::uint16_t>(v); }
  else if (name == "extended") { if (!in(0, 1)) return out_of_range(); s.extended_commands = v != 0; }
  else return bad("--status: unknown field \"" + name + "\"");
  // An empty Status means the field was known, in range and stored.
  return {};
}

platform::Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  LinkOptions link;
  bool have_link = false;
  bool have_slot = false;
  bool line_time = false;
  std::optional<LineFormat> line_format;
  std::optional<std::uint32_t> turnaround_ms;
  // A single pass over the arguments. The value lambda takes the next argument and moves i past
  // it, so an option and its value use two places in args.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* option) -> platform::Result<std::string> {
      if (i + 1 >= args.size()) return bad(std::string(option) + " needs a value");
      return args[++i];
    };
    // The link's options come as "-L0": a letter and the number joined.
    if (arg.size() >= 3 && arg[0] == '-' && arg[1] != '-' &&
        std::string_view("LCSN").find(arg[1]) != std::string_view::npos) {
      auto n = integer(arg.substr(2));
      // The number must fit in an int; -C and -S get their own ranges after the loop.
      if (!n || *n < -0x80000000LL || *n > 0x7FFFFFFF) return bad("bad number in " + arg);
      int number = static_cast<int>(*n);
      switch (arg[1]) {
        case 'L': link.start_value = number; break;
        case 'C': link.first_key = number; break;
        case 'S': link.second_key = number; break;
        case 'N':
          link.slot = number == 0 ? 1 : number;  // slot 0 stands for slot 1
          if (link.slot < 1 || link.slot > 99) return bad("-N needs a slot 1..99");
          have_slot = true;
          break;
      }
      have_link = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      cl.help = true;
    } else if (arg == "--pty") {
      cl.simulator.pty = true;
    } else if (arg == "--modem") {
      cl.simulator.modem = true;
    } else if (arg == "--usb") {
      cl.simulator.usb = true;
    } else if (arg == "--dial") {
      auto v = value("--dial");
      if (!v) return v.error();
      // The dial script is parsed only to check it; the raw text is what is stored.
      if (auto answers = DialScript::parse(*v); !answers) return answers.error();
      cl.dial_answers.push_back(*v);
    } else if (arg == "--baud") {
      auto v = value("--baud");
      if (!v) return v.error();
      auto n = integer(*v);
      if (!n || *n <= 0 || *n > 4000000) return bad("--baud needs a baud rate, got \"" + *v + "\"");
      cl.simulator.baud = static_cast<std::uint32_t>(*n);
    } else if (arg == "--line-time") {
      line_time = true;
    } else if (arg == "--line") {
      auto v = value("--line");
      if (!v) return v.error();
      auto format = parse_line_format(*v);
      if (!format) return format.error();
      line_format = *format;
    } else if (arg == "--turnaround") {
      auto v = value("--turnaround");
      if (!v) return v.error();
      auto n = integer(*v);
      if (!n || *n < 0 || *n > kMaxTurnaroundMs) {
        return bad("--turnaround needs milliseconds 0.." + std::to_string(kMaxTurnaroundMs) + ", got \"" + *v + "\"");
      }
      turnaround_ms = static_cast<std::uint32_t>(*n);
    } else if (arg == "--tcp" || arg == "--connect") {
      auto v = value(arg.c_str());
      if (!v) return v.error();
      auto a = address(arg, *v);
      if (!a) return a.error();
      // --tcp accepts port 0, a free port, but --connect needs a real port to reach the PC.
      if (arg == "--connect" && a->port == 0) return bad("--connect needs the PC's port");
      (arg == "--tcp" ? cl.simulator.tcp_server : cl.simulator.tcp_client) = *a;
    } else if (arg == "--from") {
      auto v = value(arg.c_str());
      if (!v) return v.error();
      if (!is_ipv4_text(*v)) return bad("--from needs the unit's IPv4 address, got \"" + *v + "\"");
      cl.simulator.tcp_client_from = *v;
    } else if (arg == "--image-device") {
      auto v = value(arg.c_str());
      if (!v) return v.error();
      auto a = address(arg, *v);
      if (!a) return a.error();
      cl.simulator.image_device = *a;
    } else if (arg == "--respond") {
      auto v = value("--respond");
      if (!v) return v.error();
      // The escapes are decoded only to check them; the raw text is stored.
      if (!unescape_bytes(*v)) return bad("--respond: bad byte escape in \"" + *v + "\"");
      cl.responses.push_back(*v);
    } else if (arg == "--echo") {
      cl.echo = true;
    } else if (arg == "--board") {
      auto v = value("--board");
      if (!v) return v.error();
      if (v->empty()) return bad("--board needs the socket's path");
      cl.simulator.board = std::filesystem::path(*v);
    } else if (arg == "--fault") {
      auto v = value("--fault");
      if (!v) return v.error();
      cl.faults.push_back(*v);
    } else if (arg == "--faults" || arg == "--log" || arg == "--ready-file") {
      auto v = value(arg.c_str());
      if (!v) return v.error();
      if (v->empty()) return bad(arg + " needs a file name");
      (arg == "--faults" ? cl.faults_file : arg == "--log" ? cl.log_file : cl.ready_file) = *v;
    } else if (arg == "--network") {
      auto v = value("--network");
      if (!v) return v.error();
      if (v->empty()) return bad("--network needs a file name");
      cl.network_file = std::filesystem::path(*v);
    } else if (arg == "--line-station") {
      auto v = value("--line-station");
      if (!v) return v.error();
      auto st = station_number("--line-station", *v);
      if (!st) return st.error();
      cl.line_station = *st;
    } else if (arg == "--absent") {
      auto v = value("--absent");
      if (!v) return v.error();
      std::size_t pos = 0;
      // Split at commas. Running up to the end position makes a trailing comma yield an empty
      // station, which is refused. For example, "3,5" marks stations 3 and 5.
      while (pos <= v->size()) {
        std::size_t comma = v->find(',', pos);
        if (comma == std::string::npos) comma = v->size();
        auto st = station_number("--absent", v->substr(pos, comma - pos));
        if (!st) return st.error();
        cl.absent_stations.push_back(*st);
        pos = comma + 1;
      }
    } else if (arg == "--count") {
      auto v = value("--count");
      if (!v) return v.error();
      cl.count = parse_counted_word(*v);
      if (!cl.count) return bad("--count needs a word register such as DT0, got \"" + *v + "\"");
    } else if (arg == "--answer") {
      auto v = value("--answer");
      if (!v) return v.error();
      auto setting = parse_answer_setting(*v);
      if (!setting) return setting.error();
      cl.answers.push_back(*setting);
    } else if (arg == "--status") {
      auto v = value("--status");
      if (!v) return v.error();
      auto setting = status_setting(*v);
      if (!setting) return setting.error();
      cl.statuses.push_back(*setting);
    } else {
      return bad("unknown option \"" + arg + "\"");
    }
  }
  // --help returns before the combination checks, so "-h" alongside an otherwise incomplete set of
  // options still succeeds. Errors in an option's own value still fail earlier.
  if (cl.help) return cl;
  if (have_link) {
    // The link has no default slot, so any -L, -C or -S without -N is refused.
    if (!have_slot) return bad("the simulator link needs -N<slot>");
    if (link.first_key < 0 || link.first_key > 0xFF) return bad("-C needs a model code 0..255");
    if (link.second_key < 0 || link.second_key > 0xFFFF) return bad("-S needs a version 0..65535");
    cl.link = link;
  }
  if (cl.simulator.modem && !cl.simulator.pty) return bad("--modem needs --pty");
  if (!cl.simulator.tcp_client_from.empty() && !cl.simulator.tcp_client) return bad("--from needs --connect");
  if (line_time && !cl.simulator.pty) return bad("--line-time needs --pty");
  if (!cl.responses.empty() && !cl.simulator.pty) return bad("--respond needs --pty");
  if (cl.echo && cl.responses.empty()) return bad("--echo needs --respond");
  // --line and --turnaround are held back until the loop ends because they only count with
  // --line-time, which may come after them. A LineTime keeps its own defaults for whichever of the
  // two was not given.
  if ((line_format || turnaround_ms) && !line_time) return bad("--line and --turnaround need --line-time");
  if (line_time) {
    LineTime timing;
    if (line_format) timing.format = *line_format;
    if (turnaround_ms) timing.turnaround_ms = *turnaround_ms;
    cl.simulator.line_time = timing;
  }
  if (!cl.dial_answers.empty() && !cl.simulator.modem) return bad("--dial needs --modem");
  // At least one front end must be chosen; the other options only shape a front end.
  if (!cl.simulator.pty && !cl.simulator.tcp_server && !cl.simulator.tcp_client && !cl.link &&
      !cl.simulator.image_device && !cl.simulator.board) {
    return bad("choose a front end: --pty, --tcp, --connect, -N<slot>, --image-device or --board");
  }
  return cl;
}

std::optional<CountedWord> parse_counted_word(const std::string& text) {
  // The areas are tried in this order, and the first whose name begins the text decides. Bad
  // digits after that name end the search rather than trying the next area. One to five decimal
  // digits may follow; for example, "DT0" gives number 0.
  for (Area area : {Area::DT, Area::LD, Area::FL, Area::SV, Area::EV}) {
    const std::string name = area_name(area);
    if (text.size() <= name.size() || text.compare(0, name.size(), name) != 0) continue;
    const std::string digits = text.substr(name.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return CountedWord{area, std::stoi(digits)};
  }
  return std::nullopt;
}

void apply_model_options(const CommandLine& cl, PlcModel& model) {
  // The link's status is applied to every station first, so that later --status settings can
  // override its model code and version.
  if (cl.link) {
    StationStatus status;
    status.model_code = static_cast<std::uint8_t>(cl.link->first_key);
    status.version = static_cast<std::uint16_t>(cl.link->second_key);
    // Any -L other than 0 sets kRunModeBit in status1.
    if (cl.link->start_value != 0) status.status1 |= kRunModeBit;
    model.set_status_all(status);
  }
  // line_station is set only when it was given.
  if (cl.line_station) model.set_line_station(*cl.line_station);
  for (int s : cl.absent_stations) model.set_station_present(s, false);
  for (const auto& setting : cl.statuses) {
    // A setting with a negative station applies to every station from kFirstStation to
    // kLastStation; otherwise it applies only to its own.
    for (int s = kFirstStation; s <= kLastStation; ++s) {
      if (setting.station >= 0 && setting.station != s) continue;
      StationStatus status = model.status(s);
      // Each station starts from its current status, so fields not named keep their values.
      // Results are ignored because status_setting already checked each field on a scratch status.
      for (const auto& [name, value] : setting.fields) (void)apply_status_field(status, name, value);
      model.set_status(s, status);
    }
  }
  for (const auto& answer : cl.answers) model.set_answer(answer.station, answer.prefix, answer.data);
}

std::string usage() {
  // The raw string keeps backslashes as written, so escapes such as \xHH and \r appear literally
  // in the help text.
  return R"(usage: plcsim FRONT-END... [OPTION]...
A simulated PLC (stations 1 to 64 on one line) answering the PLC text protocol.

Front ends (one or more):
  --pty                 a pseudo-terminal standing in for a serial line
  --tcp HOST:PORT       an Ethernet unit listening on HOST:PORT (port 0: a free one
                        below 32768, as a unit's port setting takes)
  --connect HOST:PORT   an Ethernet unit that connects to a PC listening there
                        (server mode), connecting again whenever the connection ends
  --from ADDRESS        the address --connect connects from (e.g. 127.0.0.5)
  -L<n> -C<n> -S<n> -N<slot>
                        the simulator link of the core library: registers in
                        slot <slot> (1..99) and answers the texts passed to it;
                        -C is the model code, -S the version, -L not 0 = run mode
  --image-device HOST:PORT
                        an image device listening on HOST:PORT (port 0: a free one)
  --board PATH          a network board served on the Unix socket PATH: frames
                        come as board requests (sequence numbers, PC-link
                        reads, control writes recorded in the log)
  --modem               with --pty: an AT-command modem in front of the line;
                        the PLC is reached once a call is up (dialled or answered)
  --usb                 with --pty: the line stands for a PLC's USB port, which
                        has no baud rate (frames are answered at any rate)

Options:
  --dial "RESULT[=CODE] [number=N] [rings=N] [delay=MS] [drop=MS]"
                        how the modem's far end answers a dial (first match;
                        default: connect); RESULT: connect, busy, no-answer,
                        no-carrier, error, no-dialtone; CODE: the CONNECT
                        code in digits (1, 5, 10, 11, 12); drop: the far end
                        hangs up MS after the call came up (NO CARRIER)
  --respond BYTES       with --pty: the line speaks no text frames; each write
                        (its bytes until the line is quiet) is answered with the
                        next --respond in turn (\xHH, \r, \n, \\ escapes; "":
                        no answer); writes past the last go unanswered
  --echo                with --respond: each write is echoed before its answer
  --baud N              the serial line's baud rate (default 9600); frames sent
                        at another rate are not answered
  --line-time           with --pty: the line keeps its pace at the baud rate: a
                        frame counts as received once its last byte would have
                        arrived, and each reply byte goes out no earlier than
                        the line would carry it; the frame log's times say when
  --line FORMAT         with --line-time: data bits, parity (N, O, E, M, S) and
                        stop bits of a byte on the line (default 8N1: ten bit
                        times a byte)
  --turnaround MS       with --line-time: the PLC's answer delay from a frame's
                        last byte to the reply's first (default 0)
  --line-station N      the station that answers to "EE" (default 1)
  --absent N[,N...]     stations that are not on the line
  --status "[station=N] FIELD=VALUE ..."
                        status of one station (or all): model, version, capacity,
                        status1, status2, status3, status-word, level (0..2),
                        ext-byte1, ext-digit, ext-value1..3, ext-kind, ext-byte2,
                        ext-long, ext-word, extended (0/1); numbers may be 0x...
  --answer "[station=N] PREFIX=DATA"
                        answers the commands that begin with PREFIX (the text
                        after "#") with "$", their echo and DATA, on station N
                        or every station; the longest prefix wins
  --fault "KIND[=VALUE] [station=N] [command=TEXT] [skip=N] [times=N|all]"
                        spoils replies; KIND: no-answer, delay=MS, wrong-check,
                        lower-check, cut[=N], noise[=TEXT], other-station[=N],
                        error=CODE, close, split[=N], pause=MS [after=N] (the
                        reply stops for MS after its first N characters,
                        default half), bare; on the board:
                        board-code=HEX, stale-sequence (command: the text
                        command, PCLINK, CONTROL, RANDOM or COMMAND)
  --faults FILE         more faults, one per line
  --network FILE        a network of PLCs joined by link units (lines "plc NAME
                        [station=N]", "unit NAME KIND [NET STATION] [state=S]
                        [status=T]", "line NAME [POSITION]"): numbered frames
                        reach the PLC that the line's "#0C"/"#LC" route leads to
  --count DEVICE        a word register of station 1 (DT0, LD5, FL100, SV3, EV3)
                        goes up by 1 once a second, from 65535 back to 0
  --log FILE            writes every frame received and sent to FILE, one line
                        each: sequence, line, direction, header, frame, note,
                        and when its first byte began and its last ended (in
                        microseconds of the monotonic clock), tab-separated
  --ready-file FILE     writes the address line to FILE once ready (instead of
                        standard output)
  -h, --help            this text

Once ready, plcsim prints one line on standard output (or into the ready
file): the pseudo-terminal's path, HOST:PORT of the TCP server, HOST:PORT it
connects to, "slot-N" for the link, HOST:PORT of the image device and the
board's socket path, separated by blanks, in this order. It runs until it is killed (the
link also ends on the close message).
)";
}

}  // namespace plcsim
