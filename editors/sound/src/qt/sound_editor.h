// soundevents assembled: the list window Sound over W_Sound.plc, the input
// window SoundIn, the player of the Play button.
#pragma once

#include <memory>

#include "editorshared/list_model.h"
#include "editorshared/qt/list_window.h"
#include "editorshared/session.h"
#include "records/sound_codec.h"
#include "soundplayer/sound_player.h"

namespace soundevents {

class SoundEditor {
 public:
  explicit SoundEditor(editorshared::EditorSession& session);
  ~SoundEditor();

  // Loads the file and shows the list window: false when the program is
  // to end instead (the file is of another version).
  bool open();

  editorshared::ListWindow& window() { return *window_; }
  editorshared::ListModel& list() { return list_; }
  soundplayer::SoundPlayer& player() { return player_; }

 private:
  void open_page(std::size_t line);

  SoundCodec codec_;
  editorshared::ListModel list_;
  soundplayer::SoundPlayer player_;
  std::unique_ptr<editorshared::ListWindow> window_;
};

// The program after its start-up: the editor until its window closes.
int run(editorshared::EditorSession& session);

}  // namespace soundevents
