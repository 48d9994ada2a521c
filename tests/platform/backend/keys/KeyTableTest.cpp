// SPDX-License-Identifier: MIT

// The one table from xkbcommon's key symbols to virtual-key codes, and the
// key description for screen readers, as every xkbcommon backend uses them.

#include "platform/backend/keys/KeyTable.h"

#include "platform/backend/Keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace backend::keys {
namespace {

// Both cases of a letter give the upper-case code, and a keypad digit counts up from Numpad0
// instead of sharing the code of the digit row.
TEST(KeyTable, LettersDigitsAndFunctionKeysFollowTheirRanges)
{
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_a), 'A');
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_Z), 'Z');
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_7), '7');
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_KP_3), key::Numpad0 + 3);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_F1), key::F1);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_F12), key::F12);
}

// Several symbols may share a code: both Enter keys give Return, so only IsKeypadKeysym can still
// tell them apart. Likewise the left-tab symbol becomes plain Tab, and IsLeftTab keeps the
// difference.
TEST(KeyTable, NamedKeysHaveTheirCodesAndOthersNone)
{
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_Return), key::Return);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_KP_Enter), key::Return);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_ISO_Left_Tab), key::Tab);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_KP_Home), key::Home);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_Super_L), key::LeftWindows);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_less), key::Oem102);
    // 0 means that the key has no virtual-key code, as for accented letters, dead keys and the
    // empty symbol.
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_eacute), 0);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_dead_acute), 0);
    EXPECT_EQ(VirtualKeyOf(XKB_KEY_NoSymbol), 0);
    EXPECT_TRUE(IsLeftTab(XKB_KEY_ISO_Left_Tab));
    EXPECT_TRUE(IsF4(XKB_KEY_F4));
    EXPECT_TRUE(IsKeypadKeysym(XKB_KEY_KP_Enter));
    EXPECT_FALSE(IsKeypadKeysym(XKB_KEY_Return));
}

// The flag is true when the text itself is the description. A space or a control character types
// something, but nothing readable, so the name is used.
TEST(KeyTable, DescriptionIsTheTypedTextOrTheKeysName)
{
    EXPECT_EQ(DescribeKey("a", "a"), (KeyText { "a", true }));
    EXPECT_EQ(DescribeKey("\xC3\xA9", "eacute"), (KeyText { "\xC3\xA9", true }));
    EXPECT_EQ(DescribeKey("\r", "KP_Enter"), (KeyText { "KP_Enter", false }));
    EXPECT_EQ(DescribeKey(" ", "space"), (KeyText { "space", false }));
    EXPECT_EQ(DescribeKey("", "Insert"), (KeyText { "Insert", false }));
}

} // namespace
} // namespace backend::keys
