/*
 * Keeps the library's per-process settings in one function-local static, built on first use, and
 * gives each setting a getter or setter.
 */
#include "frame/library_state.h"

#include <utility>

#include "plclink/codes.h"

namespace commsetup {
namespace {

struct LibraryState {
  HelpCallback parameter_help = nullptr;
  HelpCallback route_help = nullptr;
  std::string title;
  plcresources::CDlgFont font;
  int language = plclink::kLanguageJapanese;
};

LibraryState& state() {
  static LibraryState s;
  return s;
}

constexpr int kFontForEnglish = 1;

}  // namespace

HelpCallback parameter_help_callback() { return state().parameter_help; }
void set_parameter_help_callback(HelpCallback callback) { state().parameter_help = callback; }
HelpCallback route_help_callback() { return state().route_help; }
void set_route_help_callback(HelpCallback callback) { state().route_help = callback; }

const std::string& application_title() { return state().title; }

// std::exchange swaps the new title in and keeps the old one, which restore() puts back once;
// restored_ stops the destructor from restoring again after an explicit call.
ApplicationTitle::ApplicationTitle(std::string title) : old_(std::exchange(state().title, std::move(title))) {}
ApplicationTitle::~ApplicationTitle() { restore(); }
void ApplicationTitle::restore() {
  if (restored_) return;
  state().title = old_;
  restored_ = true;
}

plcresources::CDlgFont& dialog_font() { return state().font; }

int run_language() { return state().language; }

// The language is stored before the font is rebuilt; the previous font is released first, and
// Create gets 1 only for English.
void create_dialog_font(int language) {
  state().language = language;
  state().font.Release();
  state().font.Create(language == plclink::kLanguageEnglish ? kFontForEnglish : 0);
}

}  // namespace commsetup
