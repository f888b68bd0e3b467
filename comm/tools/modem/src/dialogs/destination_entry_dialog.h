// Dialog 138, one destination: title, number, baud rate, data length, stop
// bits and parity. The modem manager's variant edits the entry in place
// and can start the call (Register, Connect, Initialise, Close, Help); the
// settings library's variant edits a copy and hands it back on OK.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "book/book_records.h"
#include "ui/prompts.h"

namespace modem {

enum class EntryVariant { manager, library };

// Control ids.
inline constexpr int kEntryDialogId = 138;
inline constexpr int kEntryTitle = 35010;
inline constexpr int kEntryNumber = 35020;
inline constexpr int kEntryBaud = 35030;
inline constexpr int kEntryData7 = 35050;
inline constexpr int kEntryData8 = 35040;
inline constexpr int kEntryStop1 = 35090;
inline constexpr int kEntryStop2 = 35100;
inline constexpr int kEntryParityNone = 35060;
inline constexpr int kEntryParityOdd = 35070;
inline constexpr int kEntryParityEven = 35080;
inline constexpr int kEntryConnect = 35111;     // manager
inline constexpr int kEntryInitialise = 35110;  // manager
inline constexpr int kEntryRegister = 1008;     // manager: Register; library: OK
inline constexpr int kEntryClose = 35120;       // manager: Close; library: Cancel
inline constexpr int kEntryHelp = 35130;        // manager
inline constexpr int kEntryNote = 35140;        // library: the 10-bit note

// End codes.
inline constexpr int kEntryEndRegister = 0;
inline constexpr int kEntryEndConnect = 1;
inline constexpr int kEntryEndClose = -1;
inline constexpr int kEntryEndOk = 13;
inline constexpr int kEntryEndCancel = 14;

struct EntryTexts {
  std::string caption;
  std::string box_caption;          // title of the dialog's message boxes
  std::string empty_number;         // Connect (manager) or OK (library) without a number
  std::string initialise_question;  // manager
};

class DestinationEntryDialog {
 public:
  DestinationEntryDialog(EntryVariant variant, DestinationEntry& entry, bool read_only,
                         Prompts& prompts, EntryTexts texts);

  EntryVariant variant() const { return variant_; }
  const EntryTexts& texts() const { return texts_; }

  // What the controls show.
  const std::string& title_text() const { return title_; }
  const std::string& number_text() const { return number_; }
  int baud_position() const { return baud_; }
  int data_radio() const { return data_radio_; }  // 0: 7 bits, 1: 8 bits
  int stop_radio() const { return stop_radio_; }
  int parity_radio() const { return parity_radio_; }
  bool enabled(int control) const;

  // Typing: false (and the text kept) when the text does not fit its field
  // or a number holds other than dial characters.
  bool type_title(std::string_view text);
  bool type_number(std::string_view text);
  // An edit lost the focus: the manager's variant takes its text.
  void leave_title();
  void leave_number();
  void choose_baud(int position);
  void choose_data_radio(int radio);
  void choose_stop_radio(int radio);
  void choose_parity_radio(int radio);

  // A button; Escape and the close box are Close (Cancel).
  void press(int control);
  void close_box();
  void set_help_handler(std::function<void()> help) { help_ = std::move(help); }

  std::optional<int> end_code() const { return end_; }

 private:
  void show_entry(const DestinationEntry& entry);
  DestinationEntry entry_from_controls() const;
  void take_edits();
  bool in_place() const { return variant_ == EntryVariant::manager; }

  EntryVariant variant_;
  DestinationEntry& entry_;
  bool read_only_;
  Prompts& prompts_;
  EntryTexts texts_;
  std::function<void()> help_;
  std::string title_;
  std::string number_;
  int baud_ = 0;
  int data_radio_ = -1;
  int stop_radio_ = -1;
  int parity_radio_ = -1;
  std::optional<int> end_;
};

}  // namespace modem
