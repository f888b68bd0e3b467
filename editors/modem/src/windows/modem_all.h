// ModemAll without its widgets: the overall settings of the modem sites
// (the general record of W_Zeror.plc) and the lowest waits the main
// program accepts, kept in [Telephone] of the work folder's TAVRO.INI.
#pragma once

#include <array>
#include <string>

#include "editorshared/general_form.h"
#include "records/modem_codec.h"

namespace dialevents {

inline constexpr int kResendLowest = 90;  // [Telephone] ReWaitTime when missing
inline constexpr int kNextLowest = 0;     // [Telephone] NextWaitTime when missing
inline constexpr std::size_t kTriggerChars = 4;
inline constexpr std::size_t kRegisterChars = 4;
inline constexpr std::size_t kRetryChars = 1;
inline constexpr std::size_t kWaitChars = 3;

// The controls' values, in the code page.
struct ModemAllFields {
  std::array<bool, 3> trigger_on{};    // chkEvent(0..2)
  std::array<std::string, 3> trigger;  // txtDevice(0..2), without the "V"
  std::string read_register;           // txtDetail(0), without the "DT"
  std::string retry;                   // txtDetail(1)
  std::string resend;                  // txtDetail(2)
  std::string next;                    // txtDetail(3)
};

class ModemAllModel final : public editorshared::GeneralFormModel<ModemGeneral> {
 public:
  explicit ModemAllModel(editorshared::ListModel& list);

  ModemAllFields fields;

  // The form's load: the lowest waits (written to TAVRO.INI when missing)
  // and the general record into the fields.
  void load();
  void help();

  int resend_lowest() const { return resend_lowest_; }
  int next_lowest() const { return next_lowest_; }
  // "(90 - 999)" and "(0 - 999)" with the lowest waits.
  std::string resend_range() const;
  std::string next_range() const;
  const ModemGeneral& general() const { return shown_; }

 private:
  void read_lowest_waits();
  void show(const ModemGeneral& general);
  ModemGeneral taken() override;
  bool changed(const ModemGeneral& taken) const override;
  // 0, or -1 after the message and the focus.
  int check(ModemGeneral& general) override;
  std::string general_bytes(const ModemGeneral& general) const override;
  void refuse(const char* control, bool select_all);

  int resend_lowest_ = kResendLowest;
  int next_lowest_ = kNextLowest;
};

}  // namespace dialevents
