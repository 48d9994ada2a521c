// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Conversion.h"

#include "platform/backend/Backend.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace backend::x11 {
namespace {

// Key symbols and protocol numbers, as the X protocol defines them.
constexpr std::uint32_t kXkSpace = 0x0020;
constexpr std::uint32_t kXkZero = 0x0030;
constexpr std::uint32_t kXkNine = 0x0039;
constexpr std::uint32_t kXkUpperA = 0x0041;
constexpr std::uint32_t kXkLowerA = 0x0061;
constexpr std::uint32_t kXkLowerZ = 0x007a;
constexpr std::uint32_t kXkComma = 0x002c;
constexpr std::uint32_t kXkIsoLeftTab = 0xfe20;
constexpr std::uint32_t kXkBackSpace = 0xff08;
constexpr std::uint32_t kXkTab = 0xff09;
constexpr std::uint32_t kXkReturn = 0xff0d;
constexpr std::uint32_t kXkEscape = 0xff1b;
constexpr std::uint32_t kXkLeft = 0xff51;
constexpr std::uint32_t kXkUp = 0xff52;
constexpr std::uint32_t kXkRight = 0xff53;
constexpr std::uint32_t kXkDown = 0xff54;
constexpr std::uint32_t kXkKpEnter = 0xff8d;
constexpr std::uint32_t kXkKpHome = 0xff95;
constexpr std::uint32_t kXkKpZero = 0xffb0;
constexpr std::uint32_t kXkKpNine = 0xffb9;
constexpr std::uint32_t kXkF1 = 0xffbe;
constexpr std::uint32_t kXkF12 = 0xffc9;
constexpr std::uint32_t kXkShiftL = 0xffe1;
constexpr std::uint32_t kXkShiftR = 0xffe2;
constexpr std::uint32_t kXkControlL = 0xffe3;
constexpr std::uint32_t kXkAltL = 0xffe9;
constexpr std::uint32_t kXkDelete = 0xffff;
constexpr std::uint32_t kXkEacute = 0x00e9;
constexpr std::uint32_t kXkDeadAcute = 0xfe51;

// These are bits of an X event's state, which mixes modifiers, locks and pointer buttons in one
// mask. The key tests expect Shift, Control and Mod1 to come through and the others to be dropped.
constexpr unsigned kShiftMask = 1 << 0;
constexpr unsigned kLockMask = 1 << 1;
constexpr unsigned kControlMask = 1 << 2;
constexpr unsigned kMod1Mask = 1 << 3;
constexpr unsigned kMod2Mask = 1 << 4;
constexpr unsigned kButton1Mask = 1 << 8;

// The next four are notify modes and the eight after them notify details. Their numbers overlap
// and both are plain int, so the compiler does not notice when the two arguments of IsFocusChange
// are swapped.
constexpr int kNotifyNormal = 0;
constexpr int kNotifyGrab = 1;
constexpr int kNotifyUngrab = 2;
constexpr int kNotifyWhileGrabbed = 3;
constexpr int kNotifyAncestor = 0;
constexpr int kNotifyVirtual = 1;
constexpr int kNotifyInferior = 2;
constexpr int kNotifyNonlinear = 3;
constexpr int kNotifyNonlinearVirtual = 4;
constexpr int kNotifyPointer = 5;
constexpr int kNotifyPointerRoot = 6;
constexpr int kNotifyDetailNone = 7;

// ---- Keys ------------------------------------------------------------------

struct KeyCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::uint32_t keysym;
    // The raw X mask that comes with the key event, as opposed to the backend's own modifier bits
    // expected below.
    unsigned state;
    // 0 stands for a key without a virtual-key code.
    std::uint16_t virtualKey;
    unsigned modifiers;
};

class TranslateKeyTest : public ::testing::TestWithParam<KeyCase> { };

TEST_P(TranslateKeyTest, GivesVirtualKeyAndModifiers)
{
    const KeyCase& c = GetParam();
    const KeyTranslation key = TranslateKey(c.keysym, c.state);
    EXPECT_EQ(key.VirtualKey, c.virtualKey);
    EXPECT_EQ(key.Modifiers, c.modifiers);
}

// The left-tab symbol yields Shift even when the state lacks it, and setting both gives no second
// effect. A Shift key itself adds nothing: its modifiers come from the state alone, so ShiftLeft
// with state 0 expects 0 and ShiftRight with the Shift bit set expects Shift.
INSTANTIATE_TEST_SUITE_P(Keys, TranslateKeyTest,
    ::testing::Values(KeyCase { "Space", kXkSpace, 0, 32, 0 }, //
        KeyCase { "Return", kXkReturn, 0, 13, 0 }, KeyCase { "KeypadEnter", kXkKpEnter, 0, 13, 0 },
        KeyCase { "Tab", kXkTab, 0, 9, 0 }, KeyCase { "ShiftTab", kXkTab, kShiftMask, 9, modifier::Shift },
        KeyCase { "IsoLeftTabAddsShift", kXkIsoLeftTab, 0, 9, modifier::Shift },
        KeyCase { "IsoLeftTabWithShift", kXkIsoLeftTab, kShiftMask, 9, modifier::Shift },
        KeyCase { "Left", kXkLeft, 0, 37, 0 }, KeyCase { "Up", kXkUp, 0, 38, 0 },
        KeyCase { "Right", kXkRight, 0, 39, 0 }, KeyCase { "Down", kXkDown, 0, 40, 0 },
        KeyCase { "Escape", kXkEscape, 0, 27, 0 }, KeyCase { "BackSpace", kXkBackSpace, 0, 8, 0 },
        KeyCase { "Delete", kXkDelete, 0, 46, 0 }, KeyCase { "ShiftLeft", kXkShiftL, 0, 16, 0 },
        KeyCase { "ShiftRight", kXkShiftR, kShiftMask, 16, modifier::Shift },
        KeyCase { "Control", kXkControlL, 0, 17, 0 }, KeyCase { "Alt", kXkAltL, 0, 18, 0 },
        KeyCase { "F1", kXkF1, 0, 112, 0 }, KeyCase { "F12", kXkF12, 0, 123, 0 },
        KeyCase { "LowerA", kXkLowerA, 0, 'A', 0 }, KeyCase { "LowerZ", kXkLowerZ, 0, 'Z', 0 },
        KeyCase { "UpperA", kXkUpperA, kShiftMask, 'A', modifier::Shift }, KeyCase { "Zero", kXkZero, 0, '0', 0 },
        KeyCase { "Nine", kXkNine, 0, '9', 0 }, KeyCase { "KeypadZero", kXkKpZero, kMod2Mask, 0x60, 0 },
        KeyCase { "KeypadNine", kXkKpNine, kMod2Mask, 0x69, 0 }, KeyCase { "KeypadHomeIsHome", kXkKpHome, 0, 36, 0 },
        KeyCase { "Comma", kXkComma, 0, 0xBC, 0 },
        KeyCase { "AllModifiers", kXkSpace, kShiftMask | kControlMask | kMod1Mask, 32,
            modifier::Shift | modifier::Control | modifier::Alt },
        KeyCase { "LockAndButtonsAreNoModifiers", kXkSpace, kLockMask | kMod2Mask | kButton1Mask, 32, 0 },
        KeyCase { "LatinLetterHasNoCode", kXkEacute, 0, 0, 0 }, KeyCase { "DeadKeyHasNoCode", kXkDeadAcute, 0, 0, 0 },
        KeyCase { "NoSymbol", 0, 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DescribeKey, PrintableTextOrElseTheKeysName)
{
    struct Case {
        const char* Name;
        std::string_view Typed;
        const char* KeysymName;
        KeyText Expected;
    };
    // The flag in the expected value is true when the typed text is used. Besides the ASCII
    // controls, delete, the space, the no-break space (C2 A0) and the C1 controls (C2 80 to C2 9F)
    // count as unreadable. A lone E9 starts a UTF-8 sequence that never ends, so the name replaces
    // it as well.
    const Case cases[] = {
        { "a letter", "a", "a", { "a", true } },
        { "a letter beyond ASCII", "\xC3\xA9", "eacute", { "\xC3\xA9", true } },
        { "a letter beyond Latin-1", "\xE2\x82\xAC", "EuroSign", { "\xE2\x82\xAC", true } },
        { "space types nothing to read", " ", "space", { "space", false } },
        { "a control character", "\r", "KP_Enter", { "KP_Enter", false } },
        { "delete", "\x7F", "Delete", { "Delete", false } },
        { "the no-break space", "\xC2\xA0", "nobreakspace", { "nobreakspace", false } },
        { "a C1 control", "\xC2\x85", "NextLine", { "NextLine", false } },
        { "damaged UTF-8", "\xE9", "eacute", { "eacute", false } },
        { "no text at all", "", "Insert", { "Insert", false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DescribeKey(c.Typed, c.KeysymName), c.Expected);
    }
}

// Covers keypad navigation, digits and Enter. The main Return and the digit row must stay outside
// although they lead to the same or similar input, and F1 checks a symbol shortly after the keypad
// digits.
TEST(KeypadKeysym, CoversTheKeypadOnly)
{
    EXPECT_TRUE(IsKeypadKeysym(kXkKpHome));
    EXPECT_TRUE(IsKeypadKeysym(kXkKpZero));
    EXPECT_TRUE(IsKeypadKeysym(kXkKpEnter));
    EXPECT_FALSE(IsKeypadKeysym(kXkReturn));
    EXPECT_FALSE(IsKeypadKeysym(kXkF1));
    EXPECT_FALSE(IsKeypadKeysym(kXkZero));
}

// ---- Crossings and focus ----------------------------------------------------

TEST(PointerCrossing, OnlyMovesIntoAChildDoNotCount)
{
    struct Case {
        const char* name;
        int detail;
        bool counts;
    };
    // In X, the detail Inferior says that the other window of the crossing is a child of this one.
    // The pointer is then still inside the window, so taking it for a leave would end a hover too
    // early. The other details listed here are real crossings.
    const Case cases[] = {
        { "ToTheRoot", kNotifyAncestor, true },
        { "OntoTheTitleBar", kNotifyNonlinear, true },
        { "Virtual", kNotifyVirtual, true },
        { "NonlinearVirtual", kNotifyNonlinearVirtual, true },
        { "IntoAChild", kNotifyInferior, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPointerCrossing(c.detail), c.counts);
    }
}

TEST(FocusChange, IgnoresGrabsAndMovesInsideTheWindow)
{
    struct Case {
        const char* name;
        int mode;
        int detail;
        bool counts;
    };
    // A grab or its end reports a focus event although the focus window stays the same, so those
    // two modes are ignored. WhileGrabbed is different: the focus really moved during a grab.
    // Inferior is a move between the window and its child, and the last three details concern the
    // pointer or the root, not a focus given to this window.
    const Case cases[] = {
        { "WindowManagerFocuses", kNotifyNormal, kNotifyNonlinear, true },
        { "FromTheRoot", kNotifyNormal, kNotifyAncestor, true },
        { "WhileGrabbed", kNotifyWhileGrabbed, kNotifyNonlinear, true },
        { "KeyboardGrabStarts", kNotifyGrab, kNotifyNonlinear, false },
        { "KeyboardGrabEnds", kNotifyUngrab, kNotifyNonlinear, false },
        { "FromAChild", kNotifyNormal, kNotifyInferior, false },
        { "PointerWindowOnly", kNotifyNormal, kNotifyPointer, false },
        { "PointerRoot", kNotifyNormal, kNotifyPointerRoot, false },
        { "DetailNone", kNotifyNormal, kNotifyDetailNone, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFocusChange(c.mode, c.detail), c.counts);
    }
}

// ---- Text ------------------------------------------------------------------

TEST(Cp1252Text, ConvertsForBothTitleProperties)
{
    // Each input is Windows-1252 text and has two results, as Latin-1 cannot hold all of it. A
    // character that Latin-1 lacks becomes a question mark there, while the UTF-8 result keeps it.
    struct Case {
        const char* name;
        std::string text;
        std::string latin1;
        std::string utf8;
    };
    // Bytes 80 to 9F are where Windows-1252 and Latin-1 differ: 80 is the euro sign, U+20AC, hence
    // E2 82 AC. Byte 81 has no character in Windows-1252 and passes through as U+0081. From A0 on,
    // both sets agree. The NUL case gives its length of 5, since a string built from the bare
    // literal would already stop after "ab" and test nothing.
    const Case cases[] = {
        { "Ascii", "TNimboCheck Example", "TNimboCheck Example", "TNimboCheck Example" },
        { "Empty", "", "", "" },
        { "LatinOne", "\xE9t\xE9 \xD7", "\xE9t\xE9 \xD7", "\xC3\xA9t\xC3\xA9 \xC3\x97" },
        { "EuroHasNoLatinOneCode", "\x80", "?", "\xE2\x82\xAC" },
        { "FirstOfTheGap", "\x81", "?", "\xC2\x81" },
        { "LastOfTheGap", "\x9F", "?", "\xC5\xB8" },
        { "TradeMark", "\x99", "?", "\xE2\x84\xA2" },
        { "NoBreakSpace", "\xA0", "\xA0", "\xC2\xA0" },
        { "LastByte", "\xFF", "\xFF", "\xC3\xBF" },
        { "EndsAtNul", std::string("ab\0cd", 5), "ab", "ab" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Latin1FromCp1252(c.text), c.latin1);
        EXPECT_EQ(Utf8FromCp1252(c.text), c.utf8);
    }
}

// ---- Window-manager hints ------------------------------------------------------

TEST(MotifHints, MatchTheWindowsAbilities)
{
    struct Case {
        const char* name;
        bool resizable, minimizable, maximizable;
        // In the order of the Motif property: flags, functions, decorations, input mode and
        // status. The flags value 3 says that both functions and decorations are given.
        std::array<long, 5> hints;
    };
    // Each ability adds its own bit to both masks. Starting from the last row, minimising adds
    // 0x08 to the functions (0x24 to 0x2C) and 0x20 to the decorations (0x1A to 0x3A). Resizing
    // and maximising together add the rest up to 0x3E and 0x7E.
    const Case cases[] = {
        { "FixedWithMinimise", false, true, false, { 3, 0x2C, 0x3A, 0, 0 } },
        { "Everything", true, true, true, { 3, 0x3E, 0x7E, 0, 0 } },
        { "MoveAndCloseOnly", false, false, false, { 3, 0x24, 0x1A, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hints = MotifHints(c.resizable, c.minimizable, c.maximizable);
        EXPECT_EQ(hints, c.hints);
        // The "all" bit would turn the other bits into removals.
        EXPECT_EQ(hints[1] & 1, 0);
        EXPECT_EQ(hints[2] & 1, 0);
    }
}

// The largest std::size_t, so that no icon list is ever cut for its length.
constexpr std::size_t kNoLimit = std::size_t(-1);

// The pixels differ in all four places, so swapped rows and columns would show. Each number is a
// long because Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
TEST(IconProperty, SizeThenPixelsRowByRow)
{
    gfx::Bitmap icon(2, 2);
    icon.SetPixel(0, 0, 0xFFFF0000);
    icon.SetPixel(1, 0, 0x00000000);
    icon.SetPixel(0, 1, 0x800000FF);
    icon.SetPixel(1, 1, 0xFFFFFFFF);
    // Values stay in the low 32 bits: no sign extension of opaque pixels.
    EXPECT_EQ(IconProperty(std::span(&icon, 1), kNoLimit),
        (std::vector<long> { 2, 2, 0xFFFF0000L, 0, 0x800000FFL, 0xFFFFFFFFL }));
}

// There is no count and no separator: a reader finds the next image only from the width and height
// before it. Here that makes 2 + 1 numbers and then 2 + 2.
TEST(IconProperty, ImagesFollowEachOtherInTheGivenOrder)
{
    const std::vector<gfx::Bitmap> icons { gfx::Bitmap(1, 1, 0xFF000001), gfx::Bitmap(2, 1, 0xFF000002) };
    EXPECT_EQ(IconProperty(icons, kNoLimit), (std::vector<long> { 1, 1, 0xFF000001L, 2, 1, 0xFF000002L, 0xFF000002L }));
}

TEST(IconProperty, LeavesOutEmptyAndHugeImages)
{
    // One image without pixels, one a single column too wide, and one exactly at the limit. Only
    // the last is kept, so the size is its two header numbers plus kMaxIconSide pixels. The first
    // two alone give an empty result, not a header without pixels.
    const std::vector<gfx::Bitmap> icons { gfx::Bitmap(), gfx::Bitmap(kMaxIconSide + 1, 1),
        gfx::Bitmap(kMaxIconSide, 1) };
    EXPECT_EQ(IconProperty(icons, kNoLimit).size(), 2u + kMaxIconSide);
    EXPECT_TRUE(IconProperty(std::span(icons).first(2), kNoLimit).empty());
}

// A server without big requests takes a little less than 256 KiB in one
// request: the largest images go first, and the rest still make an icon.
TEST(IconProperty, DropsTheLargestImagesToFitOneRequest)
{
    // Deliberately not sorted by size: the remaining images must keep this order, whichever ones
    // are dropped.
    const std::vector<gfx::Bitmap> icons { gfx::Bitmap(16, 16), gfx::Bitmap(256, 256), gfx::Bitmap(32, 32),
        gfx::Bitmap(128, 128) };
    // Lengths count longs, with two for each header: 258 + 1026 = 1284 for the small pair, and
    // 16386 more, 17670 in all, with the 128 image.
    const std::size_t small = 2 + 16 * 16 + 2 + 32 * 32;
    const std::size_t withMiddle = small + 2 + 128 * 128;
    struct Case {
        const char* name;
        std::size_t limit;
        std::vector<long> sizes;
    };
    // The limit is inclusive: 83208 longs hold everything, and 83207 already cost the 256 image.
    // At 1284 the 128 image goes too. At 257 not even the 16 image with its 258 longs fits, and
    // the result is empty.
    const Case cases[] = {
        { "everything fits", withMiddle + 2 + 256 * 256, { 16, 256, 32, 128 } },
        { "one long short of everything", withMiddle + 1 + 256 * 256, { 16, 32, 128 } },
        { "room for the 128 but not the 256", withMiddle + 100, { 16, 32, 128 } },
        { "the small ones exactly", small, { 16, 32 } },
        { "below the smallest", 2 + 16 * 16 - 1, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<long> data = IconProperty(icons, c.limit);
        EXPECT_LE(data.size(), c.limit);
        std::vector<long> sizes;
        // Walks from header to header by skipping 2 + width * height numbers, for example from 0
        // to 258 after the 16 image. The condition makes sure that both header numbers can be
        // read.
        for (std::size_t at = 0; at + 1 < data.size(); at += 2 + std::size_t(data[at] * data[at + 1]))
            sizes.push_back(data[at]);
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(CenteredFrameOrigin, CentresTheWholeFrame)
{
    struct Case {
        const char* name;
        gfx::Size screen;
        gfx::Size client;
        FrameExtents extents;
        gfx::Point origin;
    };
    // The origin is that of the outer frame. With extents of 1, 1, 20 and 1 the frame measures 307
    // x 182, which gives 717 / 2 = 358 after rounding down and 586 / 2 = 293. A frame larger than
    // the screen would get a negative origin, so it is placed at 0, 0 to keep its top left corner
    // visible.
    const Case cases[] = {
        { "NoWindowManager", { 1024, 768 }, { 305, 161 }, {}, { 359, 303 } },
        { "OpenboxFrame", { 1024, 768 }, { 305, 161 }, { 1, 1, 20, 1 }, { 358, 293 } },
        { "OddRemainderRoundsDown", { 11, 11 }, { 2, 2 }, {}, { 4, 4 } },
        { "ExactFit", { 100, 50 }, { 90, 30 }, { 5, 5, 15, 5 }, { 0, 0 } },
        { "LargerThanTheScreen", { 100, 50 }, { 305, 161 }, { 1, 1, 20, 1 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CenteredFrameOrigin(c.screen, c.client, c.extents), c.origin);
    }
}

// ---- Pixel formats ------------------------------------------------------------------

constexpr PixelFormat kBgrx {};
// The fields are bits per pixel, the masks for red, green and blue, and whether the most
// significant byte comes first. The masks apply to the pixel's value, before its bytes are put in
// order.
constexpr PixelFormat kRgb565 { 16, 0xF800, 0x07E0, 0x001F, false };
constexpr PixelFormat kRgb565Msb { 16, 0xF800, 0x07E0, 0x001F, true };
constexpr PixelFormat kRgb24 { 24, 0xFF0000, 0x00FF00, 0x0000FF, false };
constexpr PixelFormat kBgr32Msb { 32, 0x0000FF, 0x00FF00, 0xFF0000, true };
constexpr PixelFormat kRgb332 { 8, 0xE0, 0x1C, 0x03, false };

TEST(PixelFormat, KnowsWhatItCanHandle)
{
    struct Case {
        const char* name;
        PixelFormat format;
        bool bgrx;
        bool supported;
    };
    // The last four break one rule each. Four bits are less than a byte, a mask of 0 leaves a
    // channel out, 0xF801 has a gap between its bits, and 0x1F0000 needs bits beyond the 16 of the
    // pixel.
    const Case cases[] = {
        { "Bgrx", kBgrx, true, true },
        { "Rgb565", kRgb565, false, true },
        { "Rgb24", kRgb24, false, true },
        { "Bgr32MostSignificantFirst", kBgr32Msb, false, true },
        { "Rgb332", kRgb332, false, true },
        { "FourBitsPerPixel", { 4, 0x8, 0x4, 0x3, false }, false, false },
        { "MissingChannel", { 16, 0xF800, 0, 0x001F, false }, false, false },
        { "SplitMask", { 16, 0xF801, 0x07E0, 0x001E, false }, false, false },
        { "MaskBeyondThePixel", { 16, 0x1F0000, 0x07E0, 0x001F, false }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format.IsBgrx(), c.bgrx);
        EXPECT_EQ(c.format.IsSupported(), c.supported);
    }
}

struct RowCase {
    const char* name;
    PixelFormat format;
    // Both tests below use these, so in a format with short channels each channel must be 0 or
    // 255. A value between would lose bits on writing and not read back the same.
    std::vector<gfx::Color> pixels;
    std::vector<std::uint8_t> bytes;
};

class WriteRowTest : public ::testing::TestWithParam<RowCase> { };

TEST_P(WriteRowTest, LaysOutTheBytes)
{
    const RowCase& c = GetParam();
    // One spare byte at the end must stay untouched.
    std::vector<std::uint8_t> out(c.bytes.size() + 1, 0xAA);
    WriteRow(c.pixels, out, c.format);
    // The vector is one byte longer than the row, so its end is cut off here and checked on its
    // own.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.bytes);
    EXPECT_EQ(out.back(), 0xAA);
}

// Reads the expected bytes rather than the output of WriteRow, so a mistake made in both
// directions cannot cancel out.
TEST_P(WriteRowTest, ReadsBackPureColours)
{
    const RowCase& c = GetParam();
    std::vector<gfx::Color> back(c.pixels.size());
    ReadRow(c.bytes, back, c.format);
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        // Reading makes every pixel opaque: the second Bgrx pixel, 0x00FFFFFF, was stored with a
        // fourth byte of 0 but comes back as 0xFFFFFFFF.
        EXPECT_EQ(back[i], c.pixels[i] | 0xFF000000);
    }
}

// Pure red in 565 is 0xF800, so its bytes are 00 F8, or F8 00 with the most significant first. In
// kBgr32Msb red has the lowest bits: 0x112233 becomes the value 0x00332211 and is written from its
// high end as 00 33 22 11. Only Bgrx carries the source's alpha byte over.
INSTANTIATE_TEST_SUITE_P(Formats, WriteRowTest,
    ::testing::Values(
        RowCase { "Bgrx", kBgrx, { 0xFF102030, 0x00FFFFFF }, { 0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 } },
        RowCase { "Rgb565", kRgb565, { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF },
            { 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF } },
        RowCase { "Rgb565MostSignificantFirst", kRgb565Msb, { 0xFFFF0000, 0xFF0000FF }, { 0xF8, 0x00, 0x00, 0x1F } },
        RowCase { "Rgb24", kRgb24, { 0xFF112233, 0xFF000000 }, { 0x33, 0x22, 0x11, 0x00, 0x00, 0x00 } },
        RowCase { "Bgr32MostSignificantFirst", kBgr32Msb, { 0xFF112233 }, { 0x00, 0x33, 0x22, 0x11 } },
        RowCase { "Rgb332", kRgb332, { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000 }, { 0xE0, 0x1C, 0x03, 0x00 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteRow, RoundsToTheNearestLevel)
{
    // 5 bits for red: 132 * 31 / 255 = 16.05 -> 16; 140 * 31 / 255 = 17.02 -> 17.
    std::vector<std::uint8_t> out(4);
    const std::vector<gfx::Color> pixels { gfx::MakeColor(132, 0, 0), gfx::MakeColor(140, 0, 0) };
    WriteRow(pixels, out, kRgb565);
    // Red has the top five bits of the 16, so in the high byte, which comes second, the level is
    // shifted by 3: 16 gives 0x80 and 17 gives 0x88.
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 0x00, 16 << 3, 0x00, 17 << 3 }));
}

TEST(ReadRow, ExpandsShortChannelsToTheFullRange)
{
    // Red 16 of 31, green 32 of 63, blue 31 of 31: 0x841F, low byte first.
    const std::vector<std::uint8_t> bytes { 0x1F, 0x84 };
    std::vector<gfx::Color> out(1);
    ReadRow(bytes, out, kRgb565);
    // Each level is scaled by 255 over its maximum and rounded: 16 * 255 / 31 = 131.6, 32 * 255 /
    // 63 = 129.5, and 31 of 31 reaches the full 255. Merely shifting the bits up would leave white
    // short of 255.
    EXPECT_EQ(out[0], gfx::MakeColor(132, 130, 255));
}

// ---- Blending --------------------------------------------------------------------

TEST(Blending, ConstantAlphaOverABackground)
{
    struct Case {
        const char* name;
        gfx::Color background;
        gfx::Color source;
        std::uint8_t alpha;
        gfx::Color expected;
    };
    // The alpha is one number for the whole overlay, and the source's own alpha byte plays no
    // part: white with alpha byte 0 still covers black completely. In the last case 1 * 128 / 255
    // = 0.502 gives 1 and 3 * 128 / 255 = 1.506 gives 2, so cutting off the fraction would fail.
    const Case cases[] = {
        { "ZeroAlphaKeepsTheBackground", gfx::MakeColor(32, 64, 128), gfx::MakeColor(48, 96, 192), 0,
            gfx::MakeColor(32, 64, 128) },
        { "FullAlphaIsTheSource", gfx::MakeColor(32, 64, 128), gfx::MakeColor(48, 96, 192), 255,
            gfx::MakeColor(48, 96, 192) },
        // 32 + 16 * 134 / 255 = 40.4; 64 + 32 * 134 / 255 = 80.8; 128 + 64 * 134 / 255 = 161.6.
        { "RoundsEachChannelToTheNearest", gfx::MakeColor(32, 64, 128), gfx::MakeColor(48, 96, 192), 134,
            gfx::MakeColor(40, 81, 162) },
        // Darker source: 128 - 80 * 134 / 255 = 85.96; 128 - 32 * 134 / 255 = 111.2.
        { "DarkerSourceOverGrey", gfx::MakeColor(128, 128, 128), gfx::MakeColor(48, 96, 192), 134,
            gfx::MakeColor(86, 111, 162) },
        { "SourceAlphaByteIsIgnored", gfx::MakeColor(0, 0, 0), 0x00FFFFFF, 255, gfx::MakeColor(255, 255, 255) },
        { "ResultIsOpaqueOverTheScreen", gfx::MakeColor(0, 0, 0), 0x00000000, 100, gfx::MakeColor(0, 0, 0) },
        { "NearestAtMidAlpha", gfx::MakeColor(0, 0, 0), gfx::MakeColor(1, 255, 3), 128, gfx::MakeColor(1, 128, 2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::Bitmap screen(1, 1, c.background);
        ComposeOverlay(screen, gfx::Bitmap(1, 1, c.source), { 0, 0 }, c.alpha);
        EXPECT_EQ(screen.Pixel(0, 0), c.expected);
    }
}

TEST(Blending, PremultipliesWithOneAlphaForTheCompositor)
{
    struct Case {
        const char* name;
        gfx::Color source;
        std::uint8_t alpha;
        gfx::Color expected;
    };
    const Case cases[] = {
        { "Opaque", gfx::MakeColor(48, 96, 192), 255, gfx::MakeColor(48, 96, 192, 255) },
        { "Transparent", gfx::MakeColor(48, 96, 192), 0, 0x00000000 },
        // 48 * 134 / 255 = 25.2; 96 * 134 / 255 = 50.4; 192 * 134 / 255 = 100.9.
        { "Partial", gfx::MakeColor(48, 96, 192), 134, gfx::MakeColor(25, 50, 101, 134) },
        { "WhiteNeverExceedsAlpha", gfx::MakeColor(255, 255, 255), 7, gfx::MakeColor(7, 7, 7, 7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A background of 0 is fully transparent black. Blending over it leaves just the source
        // times alpha, and the alpha itself in the fourth channel, which is the premultiplied
        // form. No colour channel may then exceed the alpha, hence 7 in all four for white at 7.
        gfx::Bitmap window(1, 1, 0);
        ComposeOverlay(window, gfx::Bitmap(1, 1, c.source), { 0, 0 }, c.alpha);
        EXPECT_EQ(window.Pixel(0, 0), c.expected);
    }
}

TEST(Blending, OverlayContentFromItsOriginAndNoFurther)
{
    // A 3 x 2 window over a grey screen, its content 2 x 2 and shown from
    // column 1 on (the area began off the screen): one column of content,
    // the rest of the window the screen itself.
    const gfx::Color grey = gfx::MakeColor(100, 100, 100);
    gfx::Bitmap screen(3, 2, grey);
    // The left column is red and must not appear: seeing it would mean that the origin was
    // ignored. The right column has a different colour in each row, so mixed-up rows show as well.
    // All have alpha byte 0 and must still come out opaque.
    gfx::Bitmap content(2, 2, gfx::MakeColor(200, 0, 0, 0));
    content.SetPixel(1, 0, gfx::MakeColor(0, 200, 0, 0));
    content.SetPixel(1, 1, gfx::MakeColor(0, 0, 200, 0));
    // The origin is a position in the content, not in the window: window column 0 takes content
    // column 1. Window column 1 would need content column 2, which does not exist, so drawing
    // stops there.
    ComposeOverlay(screen, content, { 1, 0 }, 255);
    EXPECT_EQ(screen.Pixel(0, 0), gfx::MakeColor(0, 200, 0));
    EXPECT_EQ(screen.Pixel(0, 1), gfx::MakeColor(0, 0, 200));
    for (const auto& [x, y] : { std::pair { 1, 0 }, { 2, 0 }, { 1, 1 }, { 2, 1 } })
        EXPECT_EQ(screen.Pixel(x, y), grey) << x << "," << y;
}

} // namespace
} // namespace backend::x11
