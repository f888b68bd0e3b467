#include "editorshared/input_page.h"

#include "editorshared/byte_text.h"

namespace editorshared {

InputPageModel::InputPageModel(ListModel& list, std::size_t item)
    : list_(list), item_(item), change_mode_(list.change_mode()) {}

bool InputPageModel::begin() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

void InputPageModel::end() {
  busy_ = false;
  notify();
}

void InputPageModel::notify() {
  if (observer_) observer_();
}

void InputPageModel::show_status(std::string text, StatusColour colour) {
  status_ = StatusLine{std::move(text), colour};
  notify();
}

void InputPageModel::request_focus(std::string control, bool select_all) {
  focus_ = FocusRequest{std::move(control), select_all};
}

std::optional<FocusRequest> InputPageModel::take_focus_request() {
  std::optional<FocusRequest> focus = std::move(focus_);
  focus_.reset();
  return focus;
}

void InputPageModel::show_failure(std::string_view procedure, const platform::Error& error) {
  show_status(list_.session().messages.compose_error(procedure, error), StatusColour::red);
}

void InputPageModel::load() {
  if (!begin()) return;
  show_record(item_);
  end();
}

int InputPageModel::take_and_check() {
  take_page();
  if (!page_changed()) return kPageValid;
  change_mode_ = true;
  return check_page();
}

void InputPageModel::turn_page(int step) {
  if (!begin()) return;
  show_status(text(Table::information, indexes().wait), StatusColour::blue);
  if (take_and_check() == kPageValid) {
    list_.put_record(item_, page_record());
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
  take_page();
  if (!page_changed()) {
    show_status({}, StatusColour::blue);
  } else {
    if (check_page() == kPageValid) {
      list_.put_record(item_, page_record());
      change_mode_ = true;
    } else {
      const Answer answer =
          list_.session().prompts.ask(Prompt{text(Table::message_box, indexes().discard_question),
                                             caption(), Icon::question, Buttons::yes_no});
      if (answer == Answer::yes) {
        drop_page();
      } else {
        check_page();
        closes = false;
      }
    }
  }
  if (closes) list_.set_change_mode(change_mode_);
  end();
  return closes;
}

void InputPageModel::pick_station() {
  if (!begin()) return;
  const WholeNumber station = leading_number(station_text());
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
  list_.session().neighbours.help(list_.spec().help_context);
}

}  // namespace editorshared
