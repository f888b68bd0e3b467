// An interval timer saved by velmo's list and page models runs in tavro:
// a level on V10 every second, which the spreadsheet side sees set.
#include <gtest/gtest.h>

#if __has_include("windows/interval_page.h")

#include <algorithm>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "editorshared/session.h"
#include "records/interval_codec.h"
#include "records/interval_texts.h"
#include "tavro_fixture.h"
#include "testsupport/wait.h"
#include "windows/interval_page.h"

namespace e2e_test {
namespace {

// How long the test waits for the event, in milliseconds.
constexpr std::uint32_t kEventMs = 30000;
constexpr std::int16_t kV10 = 16;

class VelmoTavroTest : public TavroSheetTest {
 protected:
  // Builds the timer through the same session, list and page models the editor uses, and saves it
  // for the run.
  void prepare_work() override {
    editorshared_test::RecordingPrompts prompts;
    editorshared::EditorSession session(velmo::identity(), "English", prompts,
                                        editorshared::bound_neighbours());
    const velmo::IntervalCodec codec(velmo::form_names(session));
    editorshared::ListModel list(codec, velmo::list_setup(), session);
    // The list has to load as shown before a page is opened on it.
    ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);
    const std::vector<std::string> devices = velmo::output_devices();
    // The page takes a device by its index in output_devices, so V's place in that list is looked
    // up first.
    const auto v = std::find(devices.begin(), devices.end(), "V");
    ASSERT_NE(v, devices.end());
    velmo::IntervalPage page(list, 1, codec, devices);
    page.load();
    page.fields.event = true;
    page.fields.interval = 0;  // 1 second
    page.choose_device(static_cast<int>(v - devices.begin()));
    page.fields.device_number = "10";
    // Choosing V set the form to 1 on its own.
    ASSERT_EQ(page.fields.form, 1) << "V drives a level";
    // close has to succeed before save_and_exit writes the list; a failed save prints its last
    // error.
    ASSERT_TRUE(page.close());
    ASSERT_TRUE(list.save_and_exit()) << session.messages.last_error();
  }
};

TEST_F(VelmoTavroTest, AnIntervalTimerSavedInVelmoSetsV10) {
  // The wait ends only when event() gives true, not false or no value, and fails after kEventMs.
  ASSERT_TRUE(testsupport::eventually(
      [&] { return sheet_->event(kV10) == std::optional<bool>(true); }, kEventMs));
}

}  // namespace
}  // namespace e2e_test

#endif
