/*
 * Tests CDlgFont through a fake dialog and fake controls that only record the font they are given.
 * Create makes a font only for flag 1 with a base unit inside its range. Apply gives the font to
 * children and, unless asked otherwise, to the dialog; it skips kept control ids. Without a font,
 * Apply changes nothing.
 */
#include "plcresources/dlg_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace plcresources;

class Control : public FontTarget {
 public:
  explicit Control(int id) : id_(id) {}
  int control_id() const override { return id_; }
  // Records the last font set, so a test can tell which targets Apply reached.
  void set_font(const DialogFont& font, bool) override { got = font; }
  std::optional<DialogFont> got;

 private:
  int id_;
};

class Dialog : public FontDialog {
 public:
  explicit Dialog(std::vector<int> ids) {
    for (int id : ids) children.push_back(std::make_unique<Control>(id));
  }
  int control_id() const override { return 0; }
  void set_font(const DialogFont& font, bool) override { got = font; }
  // Lends raw pointers; the dialog keeps ownership of its children for the whole test.
  std::vector<FontTarget*> child_windows() override {
    std::vector<FontTarget*> out;
    for (auto& c : children) out.push_back(c.get());
    return out;
  }
  std::optional<DialogFont> got;
  std::vector<std::unique_ptr<Control>> children;
};

TEST(DlgFont, SizeFollowsTheDialogBaseUnitOnlyForFlagOne) {
  // In every case with a font, the expected size times the base unit is 720, e.g. 8 × 90 and 6 ×
  // 120. Base units 0 and 1000 give no font.
  const struct {
    int flag;
    int base_unit;
    std::optional<int> tenths;
  } cases[] = {{1, 8, 90},
               {1, 10, 72},
               {1, 6, 120},
               {0, 8, std::nullopt},
               {2, 8, std::nullopt},
               {1, 0, std::nullopt},
               {1, 1000, std::nullopt}};
  for (const auto& c : cases) {
    CDlgFont font;
    font.Create(c.flag, c.base_unit);
    ASSERT_EQ(font.font().has_value(), c.tenths.has_value()) << c.flag << "/" << c.base_unit;
    if (c.tenths) {
      EXPECT_EQ(font.font()->tenths_of_point, *c.tenths);
      EXPECT_EQ(font.font()->face, "MS Sans Serif");
    }
  }
}

TEST(DlgFont, ApplySkipsKeptControlsAndTheDialogWhenAskedTo) {
  CDlgFont font;
  font.Create(1, 8);
  Dialog dialog({1000, 0, 1015, 2});
  // The ids after the first 0 (here 2) are not treated as kept.
  const int kept[] = {1000, 0, 2};  // the list ends at its first 0
  font.Apply(&dialog, /*children_only=*/true, kept);
  EXPECT_FALSE(dialog.got) << "children only leaves the dialog's own font";
  EXPECT_FALSE(dialog.children[0]->got) << "kept id";
  EXPECT_TRUE(dialog.children[1]->got) << "id 0 always gets the font";
  EXPECT_TRUE(dialog.children[2]->got);
  EXPECT_TRUE(dialog.children[3]->got) << "2 lies behind the list's end";

  Dialog whole({1000});
  font.Apply(&whole, false);
  EXPECT_TRUE(whole.got);
  EXPECT_TRUE(whole.children[0]->got);
}

TEST(DlgFont, NothingHappensWithoutAFont) {
  CDlgFont font;
  Dialog dialog({1});
  font.Apply(&dialog, false);
  EXPECT_FALSE(dialog.got);
  font.Create(1, 8);
  font.Release();
  font.Apply(&dialog, false);
  EXPECT_FALSE(dialog.children[0]->got);
  // Apply must accept a null dialog when no font exists.
  font.Apply(nullptr, false);
}

}  // namespace
