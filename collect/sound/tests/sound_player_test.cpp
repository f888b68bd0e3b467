// The player on ALSA's null device: what plays, what stops it, what it
// refuses. The held progress report keeps a sound playing until the test
// has asked for the next one, so the order of events is the test's own.
#include <gtest/gtest.h>

#include "sound_testing.h"
#include "soundplayer/sound_player.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace {

using soundplayer::Mode;
using soundplayer::PlayResult;
using soundplayer::SoundPlayer;
using soundplayer_test::Recorder;

// Each test plays on the null device, with two wave files written to a fresh temporary folder.
class SoundPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    soundplayer_test::use_null_device();
    dir_ = testsupport::make_temp_dir("sounds");
    soundplayer_test::write_wave(dir_ / "first.wav");
    soundplayer_test::write_wave(dir_ / "second.wav");
  }
  std::filesystem::path dir_;
};

// The recorder holds first.wav's progress report, so first.wav is still playing when second.wav is
// asked for; replace stops it, and second.wav then plays to its end.
TEST_F(SoundPlayerTest, ANewSoundStopsThePlayingOneInReplaceMode) {
  Recorder recorder("first.wav");
  SoundPlayer player;
  EXPECT_EQ(player.device(), "null");
  player.set_listener(&recorder);
  ASSERT_EQ(player.play(dir_ / "first.wav", Mode::replace), PlayResult::started);
  ASSERT_TRUE(recorder.wait_until_holding());
  ASSERT_EQ(player.play(dir_ / "second.wav", Mode::replace), PlayResult::started);
  recorder.release();
  ASSERT_TRUE(recorder.wait_for_events(4));
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"started first.wav", "ended first.wav stopped",
                                      "started second.wav", "ended second.wav finished"}));
  // busy turns false only after run has cleared `playing`, which comes after `ended` is told, so
  // the check waits.
  EXPECT_TRUE(testsupport::eventually([&] { return !player.busy(); }));
}

// While first.wav is held, a second request in refuse mode answers busy and first.wav ends
// finished, not stopped; once the player is idle the same request is taken.
TEST_F(SoundPlayerTest, RefuseWhileBusyLeavesThePlayingSoundAlone) {
  Recorder recorder("first.wav");
  SoundPlayer player;
  player.set_listener(&recorder);
  ASSERT_EQ(player.play(dir_ / "first.wav", Mode::refuse_while_busy), PlayResult::started);
  ASSERT_TRUE(recorder.wait_until_holding());
  EXPECT_TRUE(player.busy());
  EXPECT_EQ(player.play(dir_ / "second.wav", Mode::refuse_while_busy), PlayResult::busy);
  recorder.release();
  ASSERT_TRUE(recorder.wait_for_events(2));
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"started first.wav", "ended first.wav finished"}));
  ASSERT_TRUE(testsupport::eventually([&] { return !player.busy(); }));
  EXPECT_EQ(player.play(dir_ / "second.wav", Mode::refuse_while_busy), PlayResult::started);
  ASSERT_TRUE(recorder.wait_for_events(4));
  EXPECT_EQ(recorder.events().back(), "ended second.wav finished");
}

// A stop while the sound is held must end it as stopped once the hold is released.
TEST_F(SoundPlayerTest, StopEndsThePlayingSound) {
  Recorder recorder("first.wav");
  SoundPlayer player;
  player.set_listener(&recorder);
  ASSERT_EQ(player.play(dir_ / "first.wav", Mode::replace), PlayResult::started);
  ASSERT_TRUE(recorder.wait_until_holding());
  player.stop();
  recorder.release();
  ASSERT_TRUE(recorder.wait_for_events(2));
  EXPECT_EQ(recorder.events().back(), "ended first.wav stopped");
}

// An empty path, a missing file and a folder give no_file; a text file fails libsndfile's open and
// gives unreadable; nothing is queued in any of these cases, so busy stays false.
TEST_F(SoundPlayerTest, NothingPlaysForAPathThatIsNoSoundFile) {
  testsupport::write_file(dir_ / "text.wav", "not a sound");
  SoundPlayer player;
  const struct {
    std::filesystem::path file;
    PlayResult result;
  } cases[] = {
      {"", PlayResult::no_file},
      {dir_ / "missing.wav", PlayResult::no_file},
      {dir_, PlayResult::no_file},
      {dir_ / "text.wav", PlayResult::unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(player.play(c.file, Mode::replace), c.result);
    EXPECT_FALSE(player.busy());
  }
}

// play still answers started because the device is opened only on the worker thread; the failure
// comes as an `ended` with failed.
TEST_F(SoundPlayerTest, ADeviceThatCannotBeOpenedEndsTheSoundAsFailed) {
  Recorder recorder;
  SoundPlayer player("no-such-device");
  player.set_listener(&recorder);
  ASSERT_EQ(player.play(dir_ / "first.wav", Mode::replace), PlayResult::started);
  ASSERT_TRUE(recorder.wait_for_events(2));
  EXPECT_EQ(recorder.events().back(), "ended first.wav failed");
  EXPECT_TRUE(testsupport::eventually([&] { return !player.busy(); }));
}

}  // namespace
