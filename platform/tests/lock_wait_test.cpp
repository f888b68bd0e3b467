// The presenter of a thread's lock waits while scopes come and go: two
// windows of one thread each bring theirs and may close in either order.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/lock_wait.h"
#include "testsupport/lock_wait_presenter.h"

namespace {

using platform::LockWaitScope;
using platform::lock_wait_presenter;
using testsupport::PlayedPresenter;

TEST(LockWaitScope, ThePresenterIsTheLatestLivingScopesInEitherOrderOfEnding) {
  PlayedPresenter first([](platform::LockWait&) {});
  PlayedPresenter second([](platform::LockWait&) {});
  for (const bool first_ends_first : {false, true}) {
    SCOPED_TRACE(first_ends_first ? "the first ends first" : "the second ends first");
    EXPECT_EQ(lock_wait_presenter(), nullptr);
    std::optional<LockWaitScope> a(std::in_place, &first);
    std::optional<LockWaitScope> b(std::in_place, &second);
    EXPECT_EQ(lock_wait_presenter(), &second);
    if (first_ends_first) {
      a.reset();
      EXPECT_EQ(lock_wait_presenter(), &second);
      b.reset();
    } else {
      b.reset();
      EXPECT_EQ(lock_wait_presenter(), &first);
      a.reset();
    }
    EXPECT_EQ(lock_wait_presenter(), nullptr) << "no presenter of an ended scope stays";
  }
}

}  // namespace
