/*
 * Turns a block of data words into the text of word read and write frames. plan_word_frames picks
 * the area's letters, the words per frame and the frame count. It also chooses one of five command
 * forms from the area and the bank, giving IX and IY their own letter form. word_command then
 * prints the command for each frame's first and last word from that plan, refusing numbers too
 * wide for their field. word_reply_data_at and word_echo tell the caller where a reply's data
 * begin and what the reply must repeat for that form.
 */
#include "word_frames.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "command_frame.h"
#include "plclink/device_names.h"

namespace plccmd {
namespace {

// These areas take the timer_counter form, whatever the bank, with four-digit addresses.
constexpr int kAreaSetValues = 4;      // "S"
constexpr int kAreaElapsedValues = 5;  // "K"

// Widths of the numbers in word frames.
constexpr int kAddressDigits = 5;
constexpr int kTimerCounterDigits = 4;
constexpr int kBankDigits = 2;
// In the index_banked form, register numbers are printed as two hex digits, so 0xFF is the
// highest.
constexpr int kHighestIndexRegister = 0xFF;  // two hexadecimal digits

// These are the reply offsets word_reply_data_at returns: 9 characters for the extended form, 3
// for every other form.
constexpr std::size_t kShortEchoChars = 3;     // "$RD"
constexpr std::size_t kExtendedEchoChars = 9;  // "$EX00RD00"

// Unbanked areas and the index registers use the full frame sizes; any other banked area uses the
// extended form, which has two fewer words.
bool uses_full_frames(int area, int bank) {
  return bank == kNoBank || area == kAreaIndexRegisters;
}

// Formats into 64 characters. The longest command here, the extended form, stays well under that.
std::string print(const char* format, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::string area_letters(int area) {
  char letters[4] = {};
  // The buffer is zero-filled, so the result ends at the first byte the conversion leaves zero; an
  // area it does not name gives an empty string.
  MP_area_cnv(static_cast<std::int16_t>(area), reinterpret_cast<std::int16_t*>(letters));
  return letters;
}

// For example, index registers with bank 3 in normal frames give 24 words, and another area with
// bank 3 in long frames gives 504.
int words_per_frame(int area, int bank, bool long_frames) {
  if (long_frames) {
    return uses_full_frames(area, bank) ? kWordsPerLongFrame : kWordsPerLongExtendedFrame;
  }
  return uses_full_frames(area, bank) ? kWordsPerFrame : kWordsPerExtendedFrame;
}

std::optional<WordFramePlan> plan_word_frames(int area, int first, int bank, int count,
                                              bool long_frames) {
  WordFramePlan plan;
  plan.area = area;
  plan.letters = area_letters(area);
  if (plan.letters.empty()) return std::nullopt;
  plan.bank = bank;
  plan.long_frames = long_frames;
  plan.words_per_frame = words_per_frame(area, bank, long_frames);
  // This rounds up: 50 words at 24 per frame make 3 frames, and a count of 0 makes none.
  plan.frames = (count + plan.words_per_frame - 1) / plan.words_per_frame;

  if (area == kAreaIndexRegisters && bank == kNoBank) {
    // IX, IY and the pair have names of their own; any other register is
    // addressed through bank 0.
    const char* second = nullptr;
    if (first == 0 && count == 1) second = "X";
    if (first == 0 && count == 2) second = "D";
    if (first == 1 && count == 1) second = "Y";
    if (second != nullptr) {
      plan.letters += second;
      plan.form = WordForm::index_by_letter;
      return plan;
    }
    // Here bank 0 is set after words_per_frame has already used kNoBank. As a result, for example,
    // registers 2 to 4 get the index_banked form with full-sized frames.
    plan.bank = 0;
  }
  // Set and elapsed values are tested before the bank, so a bank given for them never leads to the
  // extended form.
  if (area == kAreaSetValues || area == kAreaElapsedValues) {
    plan.form = WordForm::timer_counter;
  } else if (plan.bank == kNoBank) {
    plan.form = WordForm::plain;
  } else if (area == kAreaIndexRegisters) {
    plan.form = WordForm::index_banked;
  } else {
    plan.form = WordForm::extended;
  }
  return plan;
}

// Reads use 'R' and writes 'W'. Each form checks its own fields before printing. For an area whose
// letters are "D", reading words 1 to 20 in the plain form gives "#RDD0000100020".
std::optional<std::string> word_command(const WordFramePlan& plan, Direction direction,
                                        int first, int last) {
  const char verb = direction == Direction::read ? 'R' : 'W';
  const char* letters = plan.letters.c_str();
  auto both_fit = [&](int digits) { return fits_digits(first, digits) && fits_digits(last, digits); };
  switch (plan.form) {
    case WordForm::index_by_letter:
      // Only the letter names the registers here; first and last are not printed, and zeros fill
      // their place.
      return print("#%cD%s000000000", verb, letters);
    case WordForm::timer_counter:
      if (!both_fit(kTimerCounterDigits)) return std::nullopt;
      return print("#%c%s%04d%04d", verb, letters, first, last);
    case WordForm::plain:
      if (!both_fit(kAddressDigits)) return std::nullopt;
      return print("#%cD%s%05d%05d", verb, letters, first, last);
    case WordForm::index_banked:
      // The bank must fit two decimal digits. The register numbers must lie within 0 to 0xFF,
      // because they are printed as two hex digits each.
      if (!fits_digits(plan.bank, kBankDigits) || first < 0 || last > kHighestIndexRegister) {
        return std::nullopt;
      }
      return print("#%cD%s0%02d%02X0%02d%02X", verb, letters, plan.bank,
                   static_cast<unsigned>(first), plan.bank, static_cast<unsigned>(last));
    case WordForm::extended:
      // The extended form repeats the bank before both addresses: bank 1, words 10 to 20 give
      // "...01000100100020" after the letters.
      if (!fits_digits(plan.bank, kBankDigits) || !both_fit(kAddressDigits)) return std::nullopt;
      return print("#EX00%cD00%s%02d%05d%02d%05d", verb, letters, plan.bank, first, plan.bank,
                   last);
  }
  return std::nullopt;
}

std::size_t word_reply_data_at(const WordFramePlan& plan) {
  // Only the extended form has the longer nine-character echo; every other form's data follow
  // three characters.
  return plan.form == WordForm::extended ? kExtendedEchoChars : kShortEchoChars;
}

std::string word_echo(const WordFramePlan& plan, Direction direction) {
  const char verb = direction == Direction::read ? 'R' : 'W';
  switch (plan.form) {
    case WordForm::timer_counter:
      return print("%c%s", verb, plan.letters.c_str());
    case WordForm::extended:
      return print("EX00%cD00", verb);
    default:
      // index_by_letter, plain and index_banked all answer with "RD" or "WD".
      return print("%cD", verb);
  }
}

}  // namespace plccmd
