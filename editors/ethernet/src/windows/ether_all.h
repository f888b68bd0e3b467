// EthernetAll without its widgets: the overall send and receive settings
// (the general record of W_Ether.plc) with the list of receive ports.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editorshared/general_form.h"
#include "records/ether_records.h"

namespace lanevents {

inline constexpr std::size_t kRetryChars = 1;
inline constexpr std::size_t kWaitChars = 3;
inline constexpr int kLinesHighest = 254;

// The controls' values, in the code page.
struct EtherAllFields {
  std::array<bool, 3> trigger_on{};    // chkEvent(0..2)
  std::array<std::string, 3> trigger;  // txtDevice(0..2), without the "V"
  std::string retry;                   // txtDetail(1)
  std::string resend;                  // txtDetail(2)
  int send_lines = 0;                  // cmbLocal(0): the value, as stored until chosen
  bool general_recv = false;           // chkEvent(3)
  bool abnormal_recv = false;          // chkEvent(4)
  std::string read_register;           // txtDetail(0), without the "DT"
  int receive_lines = 0;               // cmbLocal(1)
  std::string port;                    // txtDetail(3)
  std::vector<int> ports;              // lstData, ascending
  int selected_port = -1;              // its selected item
};

class EtherAllModel final : public editorshared::GeneralFormModel<GeneralEntry> {
 public:
  explicit EtherAllModel(editorshared::ListModel& list);

  EtherAllFields fields;

  // The form's load: the general record into the fields; a listed port
  // that is a used station's computer port is said in red (the switches
  // stay as stored).
  void load();
  // A reception switch ticked or cleared by the user: ticking one while a
  // listed port collides clears both again.
  void set_reception(bool general, bool abnormal);
  bool reception_on() const { return fields.general_recv || fields.abnormal_recv; }
  // ">>": the entry box's port into the list (1025-32767, not a used
  // station's computer port, not listed yet, at most 64).
  void add_port();
  // "<<": the selected port back into the entry box.
  void take_port();
  void help();

 private:
  void show(const GeneralEntry& general);
  GeneralEntry taken() override;
  bool changed(const GeneralEntry& taken) const override;
  int check(GeneralEntry& general) override;
  std::string general_bytes(const GeneralEntry& general) const override;
  void refuse(std::size_t message, const char* control, bool select_all);
  // The first listed port that is a used station's computer port.
  bool ports_collide();
};

}  // namespace lanevents
