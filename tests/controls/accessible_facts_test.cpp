// What our labels and pictures tell a screen reader.
#include "controls/accessible_facts.h"

#include <gtest/gtest.h>

namespace {

using controls::AccessibleRole;

TEST(AccessibleFactsTest, RolesNamesAndStates) {
    EXPECT_EQ(controls::RoleNumber(AccessibleRole::StaticText), 0x29);
    EXPECT_EQ(controls::RoleNumber(AccessibleRole::Graphic), 0x28);

    EXPECT_EQ(controls::AccessibleName(AccessibleRole::StaticText, L"欢迎使用", L"installer"),
              L"欢迎使用");
    // A graphic with empty text falls back to the third argument, while static text with empty
    // text stays empty, so the fallback depends on the role.
    EXPECT_EQ(controls::AccessibleName(AccessibleRole::Graphic, L"", L"installer"), L"installer");
    EXPECT_EQ(controls::AccessibleName(AccessibleRole::StaticText, L"", L"installer"), L"");

    struct StateCase {
        bool visible;
        bool enabled;
        long state;
    };
    // Read across the four rows, 0x40 is always set, hiding adds 0x8000 and disabling adds 0x1, so
    // {false, false} expects 0x8041.
    for (const StateCase c : {StateCase{true, true, 0x40}, StateCase{false, true, 0x8040},
                              StateCase{true, false, 0x41}, StateCase{false, false, 0x8041}}) {
        // Every row fails at the same source line, so the flags are printed to tell which row
        // failed.
        SCOPED_TRACE(testing::Message() << c.visible << c.enabled);
        EXPECT_EQ(controls::StateBits(c.visible, c.enabled), c.state);
    }
}

}  // namespace
