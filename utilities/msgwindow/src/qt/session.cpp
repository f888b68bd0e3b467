/*
 * Runs one message window. The session owns the model, the view and an endpoint published under
 * the channel's class name, and serve routes the endpoint's messages to the model and then to the
 * view. open prepares the model before publishing, creates the view, then registers the endpoint's
 * id through attach and shows the window. The view's finished signal runs end once, which
 * withdraws the registration and calls on_end. SheetlinkPort passes the model's calls to
 * sheetlink, and configured_message_base reads WMUSERST for the base.
 */
#include "qt/session.h"

#include <string>

#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "sheetlink/sheetlink.h"

namespace msgwindow {

MessageWindowSession::MessageWindowSession(std::int16_t channel, std::int32_t base, SheetPort& sheet,
                                           platform::EventLoop& loop, std::function<void()> on_end)
    : model_(channel, base, sheet), loop_(loop), on_end_(std::move(on_end)) {}

MessageWindowSession::~MessageWindowSession() {
  // The model withdraws its registration only once, so this detach adds nothing when end has
  // already run.
  endpoint_.reset();
  model_.detach();
}

bool MessageWindowSession::open() {
  model_.prepare();
  auto endpoint = platform::Endpoint::publish("", model_.info().class_name, loop_,
                                              [this](const platform::IncomingMessage& m) { return serve(m); });
  if (!endpoint) return false;
  endpoint_ = std::move(*endpoint);
  view_ = std::make_unique<MessageView>(model_);
  QObject::connect(view_.get(), &QDialog::finished, [this](int) { end(); });
  // The view already exists when attach registers the endpoint, so a private message posted from
  // then on finds a view to refresh.
  model_.attach(endpoint_->id());
  view_->refresh();
  view_->show();
  return true;
}

std::int32_t MessageWindowSession::serve(const platform::IncomingMessage& message) {
  if (ended_ || !view_) return 0;
  if (message.message == platform::kMsgClose) {
    // The close message ends the window like the button but without press, so nothing is
    // acknowledged; reject emits finished, which runs end.
    view_->reject();
    return 0;
  }
  switch (model_.on_private_message(message.message)) {
    case MessageWindowModel::Reaction::refreshed:
      view_->refresh();
      break;
    case MessageWindowModel::Reaction::close:
      view_->reject();
      break;
    case MessageWindowModel::Reaction::ignored:
      break;
  }
  return 0;
}

void MessageWindowSession::end() {
  if (ended_) return;
  ended_ = true;
  // Withdrawn as the window goes, so that sheetlink starts a new window
  // for the next message instead of posting to this one.
  model_.detach();
  if (on_end_) on_end_();
}

void SheetlinkPort::set_window(std::int16_t channel, std::uint32_t window) {
  SheetSetMessageWindow(channel, window);
}

void SheetlinkPort::get_message(std::span<char> record) {
  // sheetlink fills the record of this process's channel; the largest of
  // them fits the buffer.
  static_assert(sizeof(sheetlink::ModemDispRecord) <= kRecordSize);
  static_assert(sizeof(sheetlink::MsgDispRecord) <= kRecordSize);
  static_assert(sizeof(sheetlink::ErrorDispRecord) <= kRecordSize);
  // A span shorter than kRecordSize is left as it is and never handed to sheetlink.
  if (record.size() >= kRecordSize) SheetGetMessage(record.data());
}

void SheetlinkPort::acknowledge(std::int16_t channel) { SheetAckMessage(channel); }

std::int32_t configured_message_base() {
  constexpr int kDefaultUserStart = 100;
  int user_start = kDefaultUserStart;
  const std::string work = commonlib::work_folder_setting();
  // Without a work folder setting, or without WMUSERST in its TAVRO.INI, user_start stays 100 and
  // message_base turns it into 1124.
  if (!work.empty()) {
    user_start = platform::profile::get_int(platform::resolve_file_ci(work, "TAVRO.INI"), "ETC", "WMUSERST",
                                            kDefaultUserStart);
  }
  return message_base(user_start);
}

}  // namespace msgwindow
