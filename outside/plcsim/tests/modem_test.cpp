// The simulated modem: commands, dial answers, the escape to command mode,
// incoming calls and a lost carrier, fed bytes and time directly; then the
// same modem in front of the pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "line_client.h"
#include "plcsim/modem.h"
#include "plcsim/simulator.h"

namespace plcsim {
namespace {

using plcsim_test::LineClient;
using plcsim_test::open_serial;
using plcsim_test::pc_frame;

// A modem set up as the manager's tests set it up: no echo, and the
// escape needs no guard time unless a row asks for one.
struct ModemRig {
  // Declared before `modem` so it is constructed first, since `modem` is built from it and members
  // are initialised in declaration order.
  FrameLog log;
  Modem modem{log};
  // Simulated clock in milliseconds, advanced only by `after()` and handed to every `from_line`
  // and `tick` call.
  std::uint32_t now = 0;

  // The set-up string goes through the modem like any command line, and its answer is discarded so
  // each test starts with empty output; an empty set-up leaves echo on.
  explicit ModemRig(const std::string& setup = "ATE0S12=0\r") {
    modem.from_line(setup, now);
    modem.take_output();
  }
  // Sends `bytes`; returns what the modem answered.
  std::string say(const std::string& bytes) {
    // `from_line` returns the bytes the modem passes on in a call, while its own answers wait in
    // the output buffer for `take_output`.
    to_plc += modem.from_line(bytes, now);
    return modem.take_output();
  }
  // Timed events such as delayed dial answers, scripted drops and the quiet time after an escape
  // only appear when the clock is ticked here; `after(0)` ticks without moving the clock.
  std::string after(std::uint32_t ms) {
    now += ms;
    to_plc += modem.tick(now);
    return modem.take_output();
  }
  // Collects every byte passed on by both `say` and `after`; tests clear it after the dial so that
  // only data sent in the call is compared.
  std::string to_plc;
};

TEST(Modem, AnswersCommandsInWordsOrDigits) {
  struct Row {
    const char* setup;
    std::string command;
    std::string answer;
  };
  // In digits, OK is 0, ERROR 4 and NO CARRIER 3, each ended by CR alone; in words they are framed
  // by CR LF. `ATS0?` with V0 gives the register as three digits before the result code.
  const Row rows[] = {
      {"", "AT\r", "AT\r\r\nOK\r\n"},  // echo is on at first
      {"", "ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"ATE0\r", "AT\r", "\r\nOK\r\n"},
      {"ATE0\r", "at v0\r", "0\r"},
      {"ATE0\r", "ATV1E0S0=1S2=43\r", "\r\nOK\r\n"},  // the suite's usual set-up
      {"ATE0\r", "ATS2=200S2?\r", "\r\n200\r\n\r\nOK\r\n"},
      {"ATE0V0\r", "ATS0?\r", "000\r0\r"},
      {"ATE0\r", "ATQ0\r", "\r\nERROR\r\n"},
      {"ATE0\r", "ATS2=300\r", "\r\nERROR\r\n"},
      {"ATE0\r", "ATS\r", "\r\nERROR\r\n"},
      {"ATE0V0\r", "ATE2\r", "4\r"},
      {"ATE0\r", "ATH0\r", "\r\nOK\r\n"},
      {"ATE0\r", "ATA\r", "\r\nNO CARRIER\r\n"},  // nothing rings
      {"ATE0\r", "hello\r", ""},               // not a command: no answer
      {"ATE0\r", "\r", ""},
      {"ATE0\r", "AT" + std::string(90, 'E') + "\r", "\r\nERROR\r\n"},
      {"ATE0V0\r", "ATZ\r", "\r\nOK\r\n"},  // the defaults: words again
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // A fresh rig per row, so no setting carries over from one row to the next.
    ModemRig rig(row.setup);
    EXPECT_EQ(rig.say(row.command), row.answer);
  }
}

TEST(Modem, DialsAsTheScriptSays) {
  struct Row {
    const char* script;
    const char* setup;
    const char* dial;
    std::string answer;
    bool call;
  };
  // An empty script connects. `connect=12` reads as "CONNECT 9600" in words and 12 in digits, and
  // each scripted ring is sent before the result, e.g. rings=1 with connect=10 in digits gives
  // "2\r10\r". `busy number=0123` applies to that number only, so 999 falls through to a plain
  // connect.
  const Row rows[] = {
      {"", "ATE0\r", "ATDT0123\r", "\r\nCONNECT\r\n", true},
      {"", "ATE0V0\r", "ATDT0123\r", "1\r", true},
      {"connect=12", "ATE0\r", "ATDP0123\r", "\r\nCONNECT 9600\r\n", true},
      {"connect=12", "ATE0V0\r", "ATD0123\r", "12\r", true},
      {"connect=5", "ATE0V0\r", "ATD0123\r", "5\r", true},
      {"busy number=0123", "ATE0\r", "ATDT0123\r", "\r\nBUSY\r\n", false},
      {"busy number=0123", "ATE0\r", "ATDT999\r", "\r\nCONNECT\r\n", true},
      {"no-answer", "ATE0V0\r", "ATDT1\r", "8\r", false},
      {"no-carrier", "ATE0\r", "ATDT1\r", "\r\nNO CARRIER\r\n", false},
      {"error", "ATE0V0\r", "ATDT1\r", "4\r", false},
      {"no-dialtone", "ATE0\r", "ATDT1\r", "\r\nNO DAILTONE\r\n", false},
      {"no-dialtone", "ATE0V0\r", "ATDT1\r", "6\r", false},
      {"connect rings=2", "ATE0\r", "ATDT1\r", "\r\nRING\r\n\r\nRING\r\n\r\nCONNECT\r\n", true},
      {"connect=10 rings=1", "ATE0V0\r", "ATDT1\r", "2\r10\r", true},
      {"", "ATE0\r", "ATDT 0-12 3\r", "\r\nCONNECT\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.script) + " / " + row.dial);
    ModemRig rig(row.setup);
    // The script is read at the dial, so it has to be filled before `ATDT` is sent.
    ASSERT_TRUE(rig.modem.dial_script().add_text(row.script).ok());
    EXPECT_EQ(rig.say(row.dial), row.answer);
    // Only a connecting answer leaves a call up and the modem passing data; every other result
    // keeps it in command mode.
    EXPECT_EQ(rig.modem.call_up(), row.call);
    EXPECT_EQ(rig.modem.passing_data(), row.call);
  }
}

TEST(Modem, DelayedAnswerComesInTimeOrNotWhenTheDialIsStopped) {
  ModemRig rig;
  ASSERT_TRUE(rig.modem.dial_script().add_text("busy delay=3000 rings=1").ok());
  EXPECT_EQ(rig.say("ATDT5\r"), "\r\nRING\r\n") << "the rings at once";
  // The rings come with the dial, but the result waits the full delay: nothing at 2999 ms, BUSY at
  // exactly 3000 ms.
  EXPECT_EQ(rig.after(2999), "");
  EXPECT_EQ(rig.after(1), "\r\nBUSY\r\n");

  // Cleared so that only the new line is in the script for the second dial.
  rig.modem.dial_script().clear();
  ASSERT_TRUE(rig.modem.dial_script().add_text("connect delay=3000").ok());
  EXPECT_EQ(rig.say("ATDT5\r"), "");
  EXPECT_EQ(rig.say("\r"), "\r\nNO CARRIER\r\n") << "one CR stops the dial";
  // 5000 ms is past the 3000 ms delay, so an empty answer here shows the pending CONNECT was
  // dropped along with the dial.
  EXPECT_EQ(rig.after(5000), "");
  EXPECT_FALSE(rig.modem.call_up());
  EXPECT_EQ(rig.say("AT\r"), "\r\nOK\r\n") << "and the modem takes commands";
}

// A call scripted to lose its carrier: at once, in the same breath as its
// CONNECT, or once its time has come; the modem is then back in command
// mode, and what the PC sends no longer reaches the PLC.
TEST(Modem, ACallScriptedToDropLosesItsCarrierWhenItsTimeComes) {
  struct Row {
    const char* setup;
    const char* script;
    std::string at_dial;
    std::uint32_t drop_ms;
    std::string at_drop;
  };
  const Row rows[] = {
      {"ATE0\r", "connect drop=0", "\r\nCONNECT\r\n\r\nNO CARRIER\r\n", 0, ""},
      {"ATE0V0\r", "connect=12 drop=0", "12\r3\r", 0, ""},
      {"ATE0\r", "connect drop=200", "\r\nCONNECT\r\n", 200, "\r\nNO CARRIER\r\n"},
      {"ATE0V0\r", "connect drop=200", "1\r", 200, "3\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.setup) + row.script);
    ModemRig rig(row.setup);
    ASSERT_TRUE(rig.modem.dial_script().add_text(row.script).ok());
    EXPECT_EQ(rig.say("ATDT1\r"), row.at_dial);
    // Only delayed drops are timed: the call still passes data at 1 ms before the drop and loses
    // its carrier on the last millisecond.
    if (row.drop_ms > 0) {
      EXPECT_EQ(rig.after(row.drop_ms - 1), "");
      EXPECT_TRUE(rig.modem.passing_data()) << "up until then";
      EXPECT_EQ(rig.after(1), row.at_drop);
    }
    EXPECT_FALSE(rig.modem.call_up());
    // After the drop this line goes to the command parser; since it is not an AT command it gives
    // no answer and reaches nothing.
    rig.say("%01#RDD0010000100\r");
    EXPECT_EQ(rig.to_plc, "");
    EXPECT_NE(rig.say("AT\r"), "") << "commands are taken";
  }
}

TEST(Modem, AHeldAnswerWaitsForTheTestHoweverLongAndComesOnItsRelease) {
  ModemRig rig;
  ASSERT_TRUE(rig.modem.dial_script().add_text("connect held").ok());
  // With no dial waiting there is nothing to release.
  EXPECT_FALSE(rig.modem.release_dial()) << "no dial yet";
  EXPECT_EQ(rig.say("ATDT5\r"), "");
  EXPECT_TRUE(rig.modem.dialling());
  // Ten simulated minutes pass and the held answer still does not come.
  EXPECT_EQ(rig.after(600000), "");
  EXPECT_TRUE(rig.modem.release_dial());
  EXPECT_FALSE(rig.modem.release_dial()) << "released once";
  // The release does not answer by itself; the CONNECT comes with the next tick.
  EXPECT_EQ(rig.after(1), "\r\nCONNECT\r\n");
  EXPECT_FALSE(rig.modem.dialling());
  EXPECT_TRUE(rig.modem.call_up());
  EXPECT_FALSE(rig.modem.dial_script().add_text("connect held=1").ok()) << "held takes no value";
}

TEST(Modem, PassesDataInACallUntilTheEscape) {
  struct Row {
    const char* what;
    std::uint32_t guard_fiftieths;
    std::vector<std::pair<std::uint32_t, std::string>> steps;  // wait, then bytes
    std::uint32_t wait_after;
    std::string to_plc;
    bool escaped;
  };
  // S12 counts fiftieths of a second, so 50 gives 1000 ms. An escape needs that much quiet before
  // the first plus and after the third, and plus signs closer together than the guard time. A 500
  // ms gap before, a byte 100 ms after, a 1000 ms gap between pluses, another byte between them,
  // or a fourth plus each cancels it. Then every byte is passed on as data.
  const Row rows[] = {
      {"no guard time", 0, {{0, "%01#RT\r"}, {0, "+++"}}, 0, "%01#RT\r", true},
      {"quiet before and after", 50, {{0, "%01#RT\r"}, {1000, "+++"}}, 1000, "%01#RT\r", true},
      {"not quiet before", 50, {{0, "%01#RT\r"}, {500, "+++"}}, 1000, "%01#RT\r+++", false},
      {"not quiet after", 50, {{1000, "+++"}, {100, "x"}}, 1000, "+++x", false},
      {"another byte between", 0, {{0, "++x+y"}}, 0, "++x+y", false},
      {"too slow for the guard time", 50, {{1000, "++"}, {1000, "+"}}, 0, "+++", false},
      {"four in a row", 50, {{1000, "++++"}}, 1000, "++++", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The guard time comes from the row; the default empty script connects the dial.
    ModemRig rig("ATE0S12=" + std::to_string(row.guard_fiftieths) + "\r");
    ASSERT_EQ(rig.say("ATDT1\r"), "\r\nCONNECT\r\n");
    rig.to_plc.clear();
    std::string answers;
    // Each step waits first and then sends, so the wait is the quiet time before those bytes.
    for (const auto& [wait, bytes] : row.steps) {
      answers += rig.after(wait);
      answers += rig.say(bytes);
    }
    // The OK of an escape comes only once the quiet time after it has passed; with no guard time
    // `after(0)` is enough.
    answers += rig.after(row.wait_after);
    EXPECT_EQ(rig.to_plc, row.to_plc);
    EXPECT_EQ(answers, row.escaped ? "\r\nOK\r\n" : "");
    // A completed escape stops the data passing but leaves the call up.
    EXPECT_EQ(rig.modem.passing_data(), !row.escaped);
    EXPECT_TRUE(rig.modem.call_up());
  }

  // The escape character follows S2; above 127 there is none.
  for (const auto& [setup, escapes] : {std::pair{"ATE0S12=0S2=33\r", true},
                                       std::pair{"ATE0S12=0S2=200\r", false}}) {
    ModemRig rig(setup);
    rig.say("ATDT1\r");
    // S12 is 0 in both set-ups, so an escape is answered at once without a clock step.
    EXPECT_EQ(rig.say(escapes ? "!!!" : "+++"), escapes ? "\r\nOK\r\n" : "") << setup;
  }
}

TEST(Modem, HangUpEndsTheCallInCommandModeOnly) {
  ModemRig rig;
  rig.say("ATDT1\r");
  rig.to_plc.clear();
  // In a call the modem does not parse commands, so the hang-up text goes to the PLC and nothing
  // is answered.
  EXPECT_EQ(rig.say("ATH0\r"), "") << "in a call a command is data";
  EXPECT_EQ(rig.to_plc, "ATH0\r");
  EXPECT_EQ(rig.say("+++"), "\r\nOK\r\n");
  // In command mode during a call a second dial is refused while the first call stays up.
  EXPECT_EQ(rig.say("ATDT2\r"), "\r\nERROR\r\n") << "no second call";
  EXPECT_EQ(rig.say("ATH0\r"), "\r\nOK\r\n");
  EXPECT_FALSE(rig.modem.call_up());
  // `call_number` counts calls, so the next dial moves it on by one.
  const std::uint32_t first_call = rig.modem.call_number();
  rig.say("ATDT1\r");
  EXPECT_EQ(rig.modem.call_number(), first_call + 1);
}

TEST(Modem, IncomingCallsRingWithTheCallerAndAreAnswered) {
  struct Row {
    const char* setup;
    const char* caller;
    int rings;
    std::string output;
    bool answered;
  };
  // The caller text follows RING as a line of its own, and an empty caller adds nothing. S0 sets
  // the ring on which the call is answered: S0=2 in digits gives "2\r2\r1\r", i.e. two rings then
  // CONNECT.
  const Row rows[] = {
      {"ATE0\r", "ID=0312345678", 1, "\r\nRING\r\n\r\nID=0312345678\r\n", false},
      {"ATE0V0\r", "ID=0312345678", 1, "2\rID=0312345678\r", false},
      {"ATE0V0\r", "", 1, "2\r", false},
      {"ATE0S0=1\r", "ID=PRIVATE", 1, "\r\nRING\r\n\r\nID=PRIVATE\r\n\r\nCONNECT\r\n", true},
      {"ATE0V0S0=2\r", "", 2, "2\r2\r1\r", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setup);
    ModemRig rig(row.setup);
    std::string output;
    for (int i = 0; i < row.rings; ++i) {
      EXPECT_TRUE(rig.modem.ring(row.caller));
      output += rig.modem.take_output();
    }
    EXPECT_EQ(output, row.output);
    EXPECT_EQ(rig.modem.call_up(), row.answered);
  }

  ModemRig rig;
  // A ring without a caller still lets `ATA` answer it.
  rig.modem.ring();
  rig.modem.take_output();
  EXPECT_EQ(rig.say("ATA\r"), "\r\nCONNECT\r\n");
  // In a call `ring()` refuses and adds no output.
  EXPECT_FALSE(rig.modem.ring()) << "no ring in a call";
  EXPECT_EQ(rig.modem.take_output(), "");
}

TEST(Modem, LostCarrierEndsTheCall) {
  for (const auto& [setup, said] :
       {std::pair{"ATE0\r", "\r\nNO CARRIER\r\n"}, std::pair{"ATE0V0\r", "3\r"}}) {
    ModemRig rig(setup);
    EXPECT_FALSE(rig.modem.lose_carrier()) << "no call, nothing to lose";
    rig.say("ATDT1\r");
    EXPECT_TRUE(rig.modem.lose_carrier());
    EXPECT_EQ(rig.modem.take_output(), said);
    EXPECT_FALSE(rig.modem.call_up());
    // After the drop the modem is in command mode and keeps the words or digits chosen in its
    // set-up.
    EXPECT_EQ(rig.say("AT\r"), setup == std::string("ATE0\r") ? "\r\nOK\r\n" : "0\r");
  }
}

TEST(Modem, LogsTheCommandsAndResults) {
  // With an empty set-up echo is still on, so the `ATE0` that turns it off is itself echoed and
  // logged as sent; the empty set-up adds no entry of its own.
  ModemRig rig("");
  rig.say("ATE0\r");
  rig.say("ATDT0123\r");
  const auto entries = rig.log.entries();
  std::vector<std::string> seen;
  for (const auto& e : entries) seen.push_back(std::string(direction_name(e.direction)) + " " + e.text);
  // Each line is logged as received, then its echo if any, then the result; `ATDT0123` comes after
  // echo is off and so has no echo entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"received ATE0\r", "sent ATE0\r",
                                            "sent \r\nOK\r\n", "received ATDT0123\r",
                                            "sent \r\nCONNECT\r\n"}));
}

TEST(DialScript, ReadsItsTextForm) {
  // Entries are separated by ";" or a new line, and lines starting with "#" are skipped. Each
  // entry is a result word followed by key=value options.
  auto answers = DialScript::parse(
      "busy number=0123 rings=2 delay=500; connect=12\n# a comment\nno-dialtone");
  ASSERT_TRUE(answers.ok()) << answers.error().message;
  ASSERT_EQ(answers->size(), 3u);
  EXPECT_EQ((*answers)[0].result, DialResult::busy);
  EXPECT_EQ((*answers)[0].number, "0123");
  EXPECT_EQ((*answers)[0].rings, 2);
  EXPECT_EQ((*answers)[0].delay_ms, 500u);
  EXPECT_EQ((*answers)[1].connect_code, 12);
  EXPECT_EQ((*answers)[2].result, DialResult::no_dialtone);

  EXPECT_EQ(DialScript::parse("connect drop=250")->front().drop_ms, 250u);
  EXPECT_FALSE(DialScript::parse("connect")->front().drop_ms) << "a call stays up";

  // Refused: an unknown result word, a code on busy, an unknown option, or a negative, empty or
  // non-numeric value. The drop option is taken only after connect, and connect=3 is refused
  // though 5, 10 and 12 are taken.
  for (const char* bad : {"ring", "busy=7", "connect=3", "connect x", "busy rings=-1",
                          "busy delay=soon", "busy number=", "busy when=now", "busy drop=10",
                          "connect drop=", "connect drop=-5"}) {
    EXPECT_FALSE(DialScript::parse(bad).ok()) << bad;
  }
}

TEST(SimulatorModem, ReachesThePlcOnlyInACall) {
  SimulatorOptions options;
  options.pty = true;
  options.modem = true;
  Simulator sim(options);
  ASSERT_TRUE(sim.start().ok());
  ASSERT_TRUE(sim.modem().dial_script().add_text("busy number=7").ok());
  // Any baud rate: a modem takes what its PC sends.
  LineClient client(open_serial(sim.pty_path(), 19200));
  client.send_raw("ATE0V0S12=0\r");
  EXPECT_EQ(client.reply(), "ATE0V0S12=0\r") << "echoed, as echo is on at first";
  EXPECT_EQ(client.reply(), "0\r");
  // In command mode a frame is not an AT command, so the modem drops it without an answer.
  client.send("%01#RT");
  client.send_raw("ATDT7\r");
  // BUSY in digits is 7, for the number the script marks busy.
  EXPECT_EQ(client.reply(), "7\r") << "the frame went to the modem, not the PLC";

  client.send_raw("ATDT0123\r");
  EXPECT_EQ(client.reply(), "1\r");
  client.send("%01#RDD0010000100");
  // Only once the call is up does the frame reach the PLC, and its reply comes back through the
  // modem.
  EXPECT_EQ(client.reply(), pc_frame("%01$RD0000"));

  client.send_raw("+++");
  // S12=0 was set over the line, so the escape is answered without waiting.
  EXPECT_EQ(client.reply(), "0\r");
  client.send_raw("ATH0\r");
  EXPECT_EQ(client.reply(), "0\r");
  EXPECT_TRUE(sim.modem().ring("ID=0312"));
  EXPECT_EQ(client.reply(), "2\r");
  // In digits, RING is 2 and the caller follows as a CR-ended line.
  EXPECT_EQ(client.reply(), "ID=0312\r");

  std::vector<std::string> notes;
  for (const auto& e : sim.frame_log().entries()) notes.push_back(e.note);
  // Both the command-mode traffic and the escape are marked in the simulator's frame log.
  EXPECT_NE(std::find(notes.begin(), notes.end(), "modem command"), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), "modem escape"), notes.end());
}

}  // namespace
}  // namespace plcsim
