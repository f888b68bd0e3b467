/*
 * Edits one record of a ListModel on a page and keeps its own change mode, starting from the
 * list's. Turning the page or closing reads the boxes with take_page, then checks them when
 * page_changed says they differ. A valid page is written back with put_record. The list's change
 * mode is updated only on a close that goes through, and each action runs between begin and end.
 */
#include "editorshared/input_page.h"

#include "editorshared/byte_text.h"

namespace editorshared {

InputPageModel::InputPageModel(ListModel& list, std::size_t item)
    : FormModel(list.session(), list.caption()),
      list_(list),
      item_(item),
      change_mode_(list.change_mode()) {}

void InputPageModel::load() {
  if (!begin()) return;
  show_record(item_);
  end();
}

int InputPageModel::take_and_check() {
  take_page();
  // An unchanged page counts as valid without running check_page and without setting change mode.
  if (!page_changed()) return kPageValid;
  change_mode_ = true;
  return check_page();
}

void InputPageModel::turn_page(int step) {
  if (!begin()) return;
  show_status(text(Table::information, indexes().wait), StatusColour::blue);
  // check_before_leaving must pass before the page is taken; a failure stays on the same record
  // with the check's message shown.
  if (check_before_leaving() == kPageValid && take_and_check() == kPageValid) {
    list_.put_record(item_, page_record());
    // At either end the record is still written, but the page stays and the status tells that
    // there is no further record.
    if (step < 0 && item_ < 1) {
      show_status(text(Table::information, indexes().no_previous), StatusColour::blue);
    } else if (step > 0 && item_ + 1 >= item_count()) {
      show_status(text(Table::information, indexes().no_next), StatusColour::blue);
    } else {
      item_ = step < 0 ? item_ - 1 : item_ + 1;
      show_record(item_);
      show_status({}, StatusColour::blue);
    }
  }
  end();
}

void InputPageModel::page_up() {
  turn_page(-1);
}
void InputPageModel::page_down() {
  turn_page(+1);
}

bool InputPageModel::close() {
  if (!begin()) return false;
  bool closes = true;
  show_status(text(Table::information, indexes().wait), StatusColour::blue);
  // A page failing either check asks to be dropped: Yes closes without writing, and No runs the
  // same check again and keeps the page.
  if (check_before_leaving() != kPageValid) {
    closes = drop_page_asked([this] { check_before_leaving(); });
  } else if (take_page(); !page_changed()) {
    show_status({}, StatusColour::blue);
  } else {
    if (check_page() == kPageValid) {
      list_.put_record(item_, page_record());
      change_mode_ = true;
    } else {
      closes = drop_page_asked([this] { check_page(); });
    }
  }
  // The list gets the page's change mode only when the page really closes.
  if (closes) list_.set_change_mode(change_mode_);
  end();
  return closes;
}

bool InputPageModel::drop_page_asked(const std::function<void()>& check_again) {
  if (discard_asked(indexes().discard_question)) {
    drop_page();
    return true;
  }
  // The check's message and focus show the box to mend.
  check_again();
  return false;
}

void InputPageModel::pick_station() {
  if (!begin()) return;
  const WholeNumber station = leading_number(station_text());
  // The picker starts at 1 unless the box holds a positive number in range; a chosen value of 0 or
  // less leaves the box as it was.
  const short asked = station.in_range && station.value > 0 ? static_cast<short>(station.value) : 1;
  platform::Result<int> chosen = list_.session().neighbours.station_picker(asked, 0, caption());
  if (!chosen) {
    show_failure("cmdDetail_Click", chosen.error());
  } else if (*chosen > 0) {
    station_text() = std::to_string(*chosen);
  }
  end();
}

void InputPageModel::help() {
  // Help is not wrapped in begin and end, so it runs even while an action is busy.
  list_.session().neighbours.help(list_.setup().help_context);
}

}  // namespace editorshared
