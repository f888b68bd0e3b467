// A form over the general record of a list (an editor's overall
// settings) without its widgets. Its close stores a changed, valid record
// in the list and hands the list's change flag back; a refused one asks
// whether to drop it, and kept, its check shows the box to mend.
#pragma once

#include <string>

#include "editorshared/form_model.h"
#include "editorshared/list_model.h"

namespace editorshared {

template <typename General>
class GeneralFormModel : public FormModel {
 public:
  bool close() override {
    if (!begin()) return false;
    bool closes = true;
    show_status(text(Table::information, wait_message_), StatusColour::blue);
    General general = taken();
    if (!changed(general)) {
      clear_status();
    } else if (check(general) == 0) {
      change_mode_ = true;
      shown_ = general;
      list_.set_general(general_bytes(general));
    } else if (!discard_asked(discard_question_)) {
      // The check's message and focus show the box to mend.
      check(general);
      closes = false;
    }
    if (closes) list_.set_change_mode(change_mode_);
    end();
    return closes;
  }

 protected:
  // `wait_message` (Information) stands while the form closes;
  // `discard_question` (MessageBox) asks whether to drop a refused record.
  GeneralFormModel(ListModel& list, std::size_t wait_message, std::size_t discard_question)
      : FormModel(list.session(), list.caption()),
        list_(list),
        wait_message_(wait_message),
        discard_question_(discard_question),
        change_mode_(list.change_mode()) {}

  // The fields as a record.
  virtual General taken() = 0;
  // Whether `taken` differs from the record shown.
  virtual bool changed(const General& taken) const = 0;
  // 0, or -1 after the message and the focus; sets the device pairs the
  // texts name.
  virtual int check(General& general) = 0;
  // The record's bytes in the file.
  virtual std::string general_bytes(const General& general) const = 0;

  ListModel& list_;
  General shown_;

 private:
  std::size_t wait_message_;
  std::size_t discard_question_;
  bool change_mode_;
};

}  // namespace editorshared
