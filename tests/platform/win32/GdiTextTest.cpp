// SPDX-License-Identifier: MIT

#include "platform/win32/Text.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Text.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/TextInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Opaque white: the top byte is alpha, then red, green and blue. The fixture's bitmap and the one
// built in Expected() both start from it, so untouched pixels compare equal.
constexpr gfx::Color kWhite = 0xFFFFFFFF;
// DT_VCENTER takes effect only together with DT_SINGLELINE, so the three flags belong together.
constexpr UINT kCaption = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// A negative height asks for a character height, a positive one for a whole cell including
// internal leading. Fields not named here stay zero, meaning no stretching and no rotation.
LOGFONTA LogFont(const char* face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONTA logFont {};
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 of the 32 bytes, so the last one keeps its zero from the initialisation
    // and the name is terminated however long the face is.
    std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    return logFont;
}

// A font object that is deleted with the test.
class FontHandle {
public:
    // The result is not checked here: creation may give null, so a test that depends on the font
    // has to assert on Get() or look it up.
    explicit FontHandle(const LOGFONTA& logFont)
        : FFont(CreateFontIndirectA(&logFont))
    {
    }
    ~FontHandle() { win32::DeleteFontObject(FFont); }
    // A copy would delete the same handle a second time, hence one owner per handle.
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;

    HFONT Get() const { return FFont; }

private:
    HFONT FFont;
};

// A DC drawing into a bitmap of the test's own, with its logical origin away
// from the bitmap's corner and every reported area recorded: the smallest
// setting in which origin, clip and reporting can go wrong.
class TextDC : public testing::Test {
protected:
    // Logical (x, y) lands on bitmap pixel (x + 4, y + 3). The two offsets are non-zero and
    // unequal, so a forgotten or swapped offset moves the pixels and fails the comparison.
    static constexpr gfx::Point kOrigin { 4, 3 };

    TextDC()
    {
        win32::DeviceContext context;
        // The context points into this fixture, as does the callback below through its captured
        // this, so the DC must not outlive the test object.
        context.Target = &bitmap;
        context.Origin = kOrigin;
        // The clip is in bitmap coordinates and is not shifted by the origin.
        context.Clip = bitmap.Bounds();
        context.Drawn = [this](gfx::Rect area) { drawn.push_back(area); };
        context.BackgroundMode = TRANSPARENT;
        dc = win32::RegisterDC(std::move(context));
    }
    // The destructor body runs before the members are destroyed, so the DC is gone before the
    // bitmap and the vector it refers to.
    ~TextDC() override { win32::UnregisterDC(dc); }

    // Returns the registered context itself, so a test changes the font, colours or clip of later
    // calls by assigning to its fields. The lookup is dereferenced unchecked and needs a live dc.
    win32::DeviceContext& Context() { return *win32::LookupDC(dc); }

    // What gfx draws for the same request, for comparison.
    gfx::Bitmap Expected(std::string_view text, RECT rect, UINT format, gfx::Rect clip, gfx::Color color,
        std::optional<gfx::Color> background = std::nullopt, int* result = nullptr, gfx::Rect* written = nullptr)
    {
        // Taking the font from the DC makes a font selected through Context().Font count for the
        // expected picture too.
        const auto font = win32::FontOfDC(Context());
        gfx::Bitmap expected(bitmap.Width(), bitmap.Height(), kWhite);
        // Only the layout rectangle is logical and needs the origin added; the clip is already in
        // bitmap coordinates. Edges 13, 0, 94, 13 become 17, 3, 98, 16.
        const gfx::Rect layout
            = gfx::Rect::FromEdges(rect.left, rect.top, rect.right, rect.bottom).Translated(kOrigin.X, kOrigin.Y);
        // The DT_ bits go to gfx unchanged, so this comparison relies on gfx giving its format
        // flags the same values.
        const int height = gfx::DrawText(expected, clip, *font, text, layout, format, color, background, written);
        if (result)
            *result = height;
        return expected;
    }

    // Large enough for the drawing cases: their furthest right edge, 100, lands at 104 and their
    // lowest bottom, 30, at 33. Text is therefore cut by the clip under test and not by the
    // bitmap's border.
    gfx::Bitmap bitmap { 110, 34, kWhite };
    // Reported areas in bitmap coordinates, in the order of the calls. An empty vector means that
    // nothing was reported as drawn.
    std::vector<gfx::Rect> drawn;
    HDC dc = nullptr;
};

// ---------------------------------------------------------------- font objects

TEST(CreateFontIndirect, MakesFontHandles)
{
    const FontHandle font(LogFont("MS Sans Serif", -11));
    ASSERT_NE(font.Get(), nullptr);
    EXPECT_EQ(win32::GdiKindOf(font.Get()), win32::GdiKind::Font);
    EXPECT_TRUE(win32::IsFontObject(font.Get()));
    // The requested 11 pixels exclude internal leading; with 2 pixels of it the cell is 13 high,
    // the number many later expectations build on.
    EXPECT_EQ(win32::LookupFont(font.Get())->Metrics().Height, 13);
}

TEST(CreateFontIndirect, RefusesWhatItCannotHonour)
{
    struct Case {
        const char* name;
        LOGFONTA logFont;
    };
    LOGFONTA unterminated = LogFont("", -11);
    // Fills all 32 bytes of the name, leaving no terminator, so a reader that trusts the string
    // would run past the field.
    std::memset(unterminated.lfFaceName, 'A', LF_FACESIZE);
    LOGFONTA stretched = LogFont("Arial", -11);
    // Width 0 leaves the natural proportions; any other value asks for stretching.
    stretched.lfWidth = 4;
    LOGFONTA rotated = LogFont("Arial", -11);
    // Angles are in tenths of a degree, so 900 is a quarter turn.
    rotated.lfEscapement = 900;
    LOGFONTA turned = LogFont("Arial", -11);
    turned.lfOrientation = 900;
    // The last height is the most negative LONG, which has no positive counterpart: the range has
    // to be checked before the sign is turned, or the negation overflows.
    const Case cases[] = {
        { "FaceNameWithoutNul", unterminated },
        { "Stretched", stretched },
        { "Escapement", rotated },
        { "Orientation", turned },
        { "TooTall", LogFont("Arial", -5000) },
        { "MostNegativeHeight", LogFont("Arial", std::numeric_limits<LONG>::min()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateFontIndirectA(&c.logFont), nullptr);
    }
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

// The requested weight collapses to a single bold flag, with the border between FW_MEDIUM (500,
// regular) and FW_SEMIBOLD (600, bold).
TEST(CreateFontIndirect, WeightFromSemiboldUpIsBold)
{
    struct Case {
        LONG weight;
        bool bold;
    };
    for (const Case c : { Case { FW_DONTCARE, false }, Case { FW_NORMAL, false }, Case { FW_MEDIUM, false },
             Case { FW_SEMIBOLD, true }, Case { FW_BOLD, true }, Case { FW_HEAVY, true } }) {
        SCOPED_TRACE(c.weight);
        const FontHandle font(LogFont("MS Sans Serif", -11, c.weight));
        EXPECT_EQ(win32::LookupFont(font.Get())->Spec().Bold, c.bold);
    }
}

TEST(FontObjects, StaleAndForeignHandlesAreRefused)
{
    const LOGFONTA logFont = LogFont("MS Sans Serif", -11);
    HFONT font = CreateFontIndirectA(&logFont);
    ASSERT_TRUE(win32::IsFontObject(font));
    EXPECT_TRUE(win32::DeleteFontObject(font));
    EXPECT_FALSE(win32::IsFontObject(font));
    EXPECT_FALSE(win32::DeleteFontObject(font)) << "deleted twice";
    EXPECT_EQ(win32::LookupFont(font), nullptr);

    // The freed slot is used again under a new generation; the old handle stays dead.
    const FontHandle next(LogFont("MS Sans Serif", -11));
    // A handle value combines kind, slot index and generation. The same index with a different
    // value shows that the generation is what tells the new font from the deleted one.
    EXPECT_EQ(win32::GdiIndexOf(next.Get()), win32::GdiIndexOf(font));
    EXPECT_NE(next.Get(), font);
    EXPECT_FALSE(win32::IsFontObject(font));
    EXPECT_TRUE(win32::IsFontObject(next.Get()));

    const auto foreign = [](win32::GdiKind kind, std::uint32_t index, std::uint32_t generation) {
        return reinterpret_cast<HFONT>(win32::MakeGdiHandleValue(kind, index, generation));
    };
    // Carries the index and generation of a live font and differs in kind alone, so nothing but
    // the kind check can refuse it.
    const HFONT wrongKind
        = foreign(win32::GdiKind::Bitmap, win32::GdiIndexOf(next.Get()), win32::GdiGenerationOf(next.Get()));
    for (const HFONT handle : { HFONT(nullptr), wrongKind, foreign(win32::GdiKind::Font, 0xFFFFFF, 1) }) {
        EXPECT_FALSE(win32::IsFontObject(handle));
        EXPECT_FALSE(win32::DeleteFontObject(handle));
    }
}

TEST(FontObjects, StockFontsStay)
{
    const HFONT gui = win32::StockFont(DEFAULT_GUI_FONT);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(win32::StockFont(DEFAULT_GUI_FONT), gui);
    // Deleting a stock font reports success yet leaves it in place, so callers may treat it like
    // any other font and shared users keep a valid handle.
    EXPECT_TRUE(win32::DeleteFontObject(gui));
    EXPECT_TRUE(win32::IsFontObject(gui)) << "a stock font was deleted";
    EXPECT_EQ(win32::LookupFont(gui)->Metrics().Height, 13);
    EXPECT_NE(win32::StockFont(SYSTEM_FONT), nullptr);
    EXPECT_EQ(win32::StockFont(5), nullptr) << "a brush index is no font";
}

TEST(FontObjects, GetObjectGivesTheLogicalFont)
{
    const LOGFONTA asked = LogFont("Courier New", 15, FW_BOLD);
    const FontHandle font(asked);
    LOGFONTA got {};
    // With a null buffer the call returns the size needed instead of copying.
    EXPECT_EQ(win32::GetFontObject(font.Get(), 0, nullptr), int(sizeof(LOGFONTA)));
    // A buffer one byte short gets a result of 0 rather than part of the structure.
    EXPECT_EQ(win32::GetFontObject(font.Get(), int(sizeof(LOGFONTA)) - 1, &got), 0);
    EXPECT_EQ(win32::GetFontObject(font.Get(), int(sizeof(LOGFONTA)), &got), int(sizeof(LOGFONTA)));
    // Compares every byte, so the request must come back as it was asked, including the positive
    // height and the zeros behind the face name.
    EXPECT_EQ(std::memcmp(&got, &asked, sizeof(LOGFONTA)), 0);
}

// ---------------------------------------------------------------- metrics and extents

TEST_F(TextDC, DefaultFontIsTheDialogFont)
{
    TEXTMETRICA metrics {};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 13);
    EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
    EXPECT_EQ(metrics.tmInternalLeading, 2);
    EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
    EXPECT_EQ(metrics.tmItalic, 0);
    // The flag works against its name: a set TMPF_FIXED_PITCH bit means variable pitch, a clear
    // one fixed pitch.
    EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "the dialog font has a variable pitch";
}

TEST_F(TextDC, MetricsFollowTheSelectedFont)
{
    LOGFONTA logFont = LogFont("Courier New", -16, FW_BOLD);
    logFont.lfItalic = 1;
    logFont.lfUnderline = 1;
    const FontHandle font(logFont);
    Context().Font = font.Get();
    TEXTMETRICA metrics {};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    // A height of -16 fixes the cell without its internal leading, so the difference is 16
    // whatever the leading of the face is.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 16);
    EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    EXPECT_NE(metrics.tmItalic, 0);
    EXPECT_NE(metrics.tmUnderlined, 0);
    EXPECT_EQ(metrics.tmStruckOut, 0);
    EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "Courier New has a fixed pitch";
    EXPECT_EQ(metrics.tmAveCharWidth, metrics.tmMaxCharWidth);
}

TEST_F(TextDC, ExtentIsTheSumOfAdvances)
{
    const auto font = win32::FontOfDC(Context());
    struct Case {
        const char* text;
        int count;
        const char* measured;
    };
    // The count, not the terminator, ends the text, so 5 measures just "Nimbo". A null pointer is
    // accepted as long as the count is 0.
    const Case cases[] = {
        { "NimboCheck", 10, "NimboCheck" },
        { "NimboCheck", 5, "Nimbo" },
        { "a&b", 3, "a&b" }, // no prefix processing
        { "", 0, "" },
        { nullptr, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        // Starts at -1 so that an output left unwritten fails even for empty text, which must give
        // width 0 and still a height of 13.
        SIZE size { -1, -1 };
        ASSERT_TRUE(GetTextExtentPoint32A(dc, c.text, c.count, &size));
        EXPECT_EQ(size.cx, gfx::MeasureText(*font, c.measured, gfx::text_format::NoPrefix).Width);
        EXPECT_EQ(size.cy, 13);
    }
    SIZE size {};
    // DrawTextA, by contrast, reads a count of -1 as "up to the terminator".
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "abc", -1, &size)) << "-1 is no count for this function";
    EXPECT_FALSE(GetTextExtentPoint32A(dc, nullptr, 2, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "abc", 3, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "abc", 3, &size));
}

TEST_F(TextDC, StaleSelectedFontIsRefused)
{
    const LOGFONTA logFont = LogFont("Arial", -11);
    HFONT font = CreateFontIndirectA(&logFont);
    // The DC keeps the bare handle after the font is deleted. Measuring and drawing have to
    // resolve it again on use and fail, not fall back to the default font.
    Context().Font = font;
    ASSERT_TRUE(win32::DeleteFontObject(font));
    TEXTMETRICA metrics {};
    SIZE size {};
    RECT rect { 0, 0, 80, 13 };
    EXPECT_FALSE(GetTextMetricsA(dc, &metrics));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "abc", 3, &size));
    EXPECT_EQ(DrawTextA(dc, "abc", 3, &rect, kCaption), 0);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "abc", 3));
    EXPECT_EQ(bitmap, gfx::Bitmap(bitmap.Width(), bitmap.Height(), kWhite));
    EXPECT_TRUE(drawn.empty());
}

// ---------------------------------------------------------------- DrawTextA

struct DrawCase {
    // Becomes part of the generated test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    const char* text;
    // Number of characters to draw, or -1 for text up to its terminator.
    int count;
    // Logical coordinates; the DC's origin is added on the way to the bitmap.
    RECT rect;
    UINT format;
    gfx::Rect clip; // target coordinates; empty means the whole bitmap
    int backgroundMode;
};

// Lets GoogleTest print a failing case by name instead of dumping the structure's bytes.
void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class DrawTextThroughDC : public TextDC, public testing::WithParamInterface<DrawCase> { };

// DrawTextA must draw exactly what the text layout draws for the same text,
// in the DC's target coordinates, colours and clip, and report what it wrote.
TEST_P(DrawTextThroughDC, MatchesTheTextLayout)
{
    const DrawCase& c = GetParam();
    const gfx::Rect clip = c.clip.IsEmpty() ? bitmap.Bounds() : c.clip;
    Context().Clip = clip;
    Context().BackgroundMode = c.backgroundMode;
    // RGB() keeps red in the lowest byte, gfx colours keep blue there. Three different components
    // make a missing conversion visible.
    Context().TextColor = RGB(0x20, 0x40, 0x80);
    Context().BackgroundColor = RGB(0xF0, 0xE0, 0xD0);

    const std::string_view text
        = c.count < 0 ? std::string_view(c.text) : std::string_view(c.text, std::size_t(c.count));
    // Stays empty in TRANSPARENT mode, so the expected drawing leaves the cell behind the glyphs
    // untouched.
    std::optional<gfx::Color> background;
    if (c.backgroundMode == OPAQUE)
        background = gfx::MakeColor(0xF0, 0xE0, 0xD0);
    int expectedResult = 0;
    gfx::Rect written;
    const gfx::Bitmap expected = Expected(
        text, c.rect, c.format, clip, gfx::MakeColor(0x20, 0x40, 0x80), background, &expectedResult, &written);

    RECT rect = c.rect;
    EXPECT_EQ(DrawTextA(dc, c.text, c.count, &rect, c.format), expectedResult);
    // Guards against an empty match: two zero results and two white bitmaps would otherwise pass
    // as equal.
    EXPECT_GT(expectedResult, 0);
    EXPECT_EQ(bitmap, expected);
    // One call gives one report, even for text of two lines.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], written);
    EXPECT_FALSE(written.IsEmpty());
    EXPECT_EQ(std::memcmp(&rect, &c.rect, sizeof(RECT)), 0) << "the rectangle changed";
}

// The clips are position and size, not edges. In ClippedByTheDC the text cell covers rows 6 to 18
// (origin 3, plus (20 - 13) / 2 = 3), while the clip keeps rows 5 to 13 and columns 30 to 49, so
// text is cut at the bottom as well as the sides. TwoLines leaves out DT_SINGLELINE, as its line
// break would not count otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, DrawTextThroughDC,
    testing::Values(DrawCase { "Caption", "NimboCheck", -1, { 13, 0, 94, 13 }, kCaption, {}, TRANSPARENT },
        DrawCase { "CaptionWithPrefix", "Nimbo&Check", -1, { 13, 0, 94, 13 }, kCaption, {}, TRANSPARENT },
        DrawCase { "CountStopsEarly", "NimboCheck", 5, { 0, 0, 100, 20 }, kCaption, {}, TRANSPARENT },
        DrawCase { "ClippedByTheDC", "NimboCheck", -1, { 0, 0, 100, 20 }, kCaption, { 30, 5, 20, 9 }, TRANSPARENT },
        DrawCase { "WiderThanRect", "NimboCheck NimboCheck", -1, { 10, 2, 60, 15 }, kCaption, {}, TRANSPARENT },
        DrawCase { "OpaqueFillsTheCell", "Nimbo", -1, { 0, 0, 100, 25 }, kCaption, {}, OPAQUE },
        DrawCase { "OpaqueClipped", "NimboCheck", -1, { 0, 0, 100, 25 }, kCaption, { 40, 0, 10, 30 }, OPAQUE },
        DrawCase { "LeftTop", "Nimbo", -1, { 2, 2, 50, 20 }, DT_LEFT | DT_TOP, {}, TRANSPARENT },
        DrawCase { "NoPrefix", "a&b", -1, { 2, 2, 50, 20 }, DT_SINGLELINE | DT_NOPREFIX, {}, TRANSPARENT },
        DrawCase { "TwoLines", "ab\ncd", -1, { 2, 2, 50, 30 }, DT_CENTER, {}, TRANSPARENT }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextDC, CaptionIsCentredInItsRectangle)
{
    // An underlined font ends each text in a bar exactly as wide as the text:
    // its columns and row show where the caption went.
    LOGFONTA logFont = LogFont("MS Sans Serif", -11);
    logFont.lfUnderline = 1;
    const FontHandle font(logFont);
    Context().Font = font.Get();
    Context().TextColor = RGB(0x11, 0x22, 0x33);
    SIZE size {};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "NimboCheck", 10, &size));
    RECT rect { 13, 0, 94, 20 };
    // With vertical centring the result runs from the rectangle's top to the bottom of the text:
    // (20 - 13) / 2 = 3 pixels above it plus a cell of 13 gives 16.
    EXPECT_EQ(DrawTextA(dc, "NimboCheck", -1, &rect, kCaption), 3 + 13);

    // Bitmap column of the first text pixel: origin, left edge, then half the space that the text
    // leaves of the 81 pixels between 13 and 94.
    const int left = kOrigin.X + 13 + (81 - size.cx) / 2;
    const int top = kOrigin.Y + (20 - 13) / 2;
    int barRow = -1;
    // Stops at the first row whose whole text width has the text colour; barRow stays -1 if there
    // is none.
    for (int y = 0; y < bitmap.Height() && barRow < 0; ++y) {
        const auto row = bitmap.Row(y).subspan(std::size_t(left), std::size_t(size.cx));
        if (std::ranges::all_of(row, [](gfx::Color pixel) { return pixel == 0xFF112233; }))
            barRow = y;
    }
    ASSERT_GE(barRow, 0) << "no bar in the text colour (red, green and blue swapped?)";
    // The bar must lie in the last three rows of the cell. The top is 3 + 3 = 6, so rows 16 to 18
    // are accepted.
    EXPECT_GE(barRow, top + 10);
    EXPECT_LT(barRow, top + 13);
    // White on both sides shows that the bar, and so the text, is exactly as wide as the measured
    // extent and starts where centring puts it.
    EXPECT_EQ(bitmap.Pixel(left - 1, barRow), kWhite);
    EXPECT_EQ(bitmap.Pixel(left + size.cx, barRow), kWhite);
}

TEST_F(TextDC, NothingToDrawReturnsZero)
{
    struct Case {
        const char* name;
        const char* text;
        int count;
        bool withRect;
        UINT format;
    };
    // Besides missing text or rectangle, the list holds format flags that are refused outright:
    // the call gives 0 rather than drawing as if the flag were not set.
    const Case cases[] = {
        { "EmptyText", "", -1, true, kCaption },
        { "CountZero", "NimboCheck", 0, true, kCaption },
        { "NullText", nullptr, -1, true, kCaption },
        { "NullTextWithCount", nullptr, 3, true, kCaption },
        { "CountBelowMinusOne", "NimboCheck", -2, true, kCaption },
        { "NullRect", "NimboCheck", -1, false, kCaption },
        { "WordBreak", "NimboCheck", -1, true, kCaption | DT_WORDBREAK },
        { "EndEllipsis", "NimboCheck", -1, true, kCaption | DT_END_ELLIPSIS },
        { "ExpandTabs", "NimboCheck", -1, true, kCaption | DT_EXPANDTABS },
        { "HidePrefix", "NimboCheck", -1, true, kCaption | DT_HIDEPREFIX },
    };
    // Rectangles whose arithmetic leaves the range of LONG: the first is wider than a LONG can
    // express, the second overflows at the bottom once the origin's 3 is added, the third at the
    // left, where max - 2 + 4 is too large.
    const RECT farAway[] = {
        { std::numeric_limits<LONG>::min(), 0, std::numeric_limits<LONG>::max(), 20 },
        { 0, 0, 100, std::numeric_limits<LONG>::max() },
        { std::numeric_limits<LONG>::max() - 2, 0, std::numeric_limits<LONG>::max(), 20 },
    };
    for (RECT rect : farAway)
        EXPECT_EQ(DrawTextA(dc, "NimboCheck", -1, &rect, kCaption), 0);
    EXPECT_FALSE(TextOutA(dc, std::numeric_limits<int>::max(), 0, "abc", 3));
    EXPECT_FALSE(TextOutA(dc, 0, std::numeric_limits<int>::min(), "abc", 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT rect { 0, 0, 100, 20 };
        EXPECT_EQ(DrawTextA(dc, c.text, c.count, c.withRect ? &rect : nullptr, c.format), 0);
    }
    RECT rect { 0, 0, 100, 20 };
    EXPECT_EQ(DrawTextA(nullptr, "abc", -1, &rect, kCaption), 0);
    // Checked once after all the calls, so a single stray pixel or report from any of them fails
    // the test.
    EXPECT_EQ(bitmap, gfx::Bitmap(bitmap.Width(), bitmap.Height(), kWhite));
    EXPECT_TRUE(drawn.empty());
}

TEST_F(TextDC, CalcRectMeasuresWithoutDrawing)
{
    const auto font = win32::FontOfDC(Context());
    struct Case {
        const char* text;
        UINT format;
        int width;
        int height;
    };
    // Expected sizes leave out the prefix character, count "\r\n" as one break (2 lines of 13 give
    // 26) and take the width of the longest line.
    const Case cases[] = {
        { "NimboCheck", DT_CALCRECT | kCaption, gfx::MeasureText(*font, "NimboCheck").Width, 13 },
        { "Nimbo&Check", DT_CALCRECT | DT_SINGLELINE, gfx::MeasureText(*font, "NimboCheck").Width, 13 },
        { "ab\r\nabcd", DT_CALCRECT, gfx::MeasureText(*font, "abcd").Width, 26 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Deliberately too small and away from zero: left and top must survive, while right and
        // bottom are replaced by 5 + width and 7 + height, whatever they held before.
        RECT rect { 5, 7, 6, 8 };
        EXPECT_EQ(DrawTextA(dc, c.text, -1, &rect, c.format), c.height);
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 7);
        EXPECT_EQ(rect.right, 5 + c.width);
        EXPECT_EQ(rect.bottom, 7 + c.height);
    }
    // Only 5 pixels remain before the largest LONG, so left plus text width would overflow. The
    // call must return 0 and leave the rectangle alone.
    RECT atTheEdge { std::numeric_limits<LONG>::max() - 5, 0, 0, 0 };
    EXPECT_EQ(DrawTextA(dc, "NimboCheck", -1, &atTheEdge, DT_CALCRECT | DT_SINGLELINE), 0);
    EXPECT_EQ(atTheEdge.right, 0) << "a rectangle that cannot hold the text was changed";
    EXPECT_EQ(bitmap, gfx::Bitmap(bitmap.Width(), bitmap.Height(), kWhite));
    EXPECT_TRUE(drawn.empty());
}

TEST_F(TextDC, DrawsNothingWithoutATarget)
{
    Context().Target = nullptr;
    RECT rect { 0, 0, 80, 13 };
    // Layout still runs and returns the text height without a bitmap; the rectangle is just 13
    // high, so centring adds nothing to it.
    EXPECT_EQ(DrawTextA(dc, "NimboCheck", -1, &rect, kCaption), 13);
    EXPECT_TRUE(drawn.empty());
}

// ---------------------------------------------------------------- TextOutA

TEST_F(TextDC, TextOutPlacesTheCellAtThePointWithoutPrefixes)
{
    Context().BackgroundMode = OPAQUE;
    Context().BackgroundColor = RGB(0, 0xFF, 0);
    ASSERT_TRUE(TextOutA(dc, 6, 5, "a&b", 3));
    const auto font = win32::FontOfDC(Context());
    const int width = gfx::MeasureText(*font, "a&b", gfx::text_format::NoPrefix).Width;
    gfx::Rect written;
    // The rectangle is made exactly as large as the text, so the expected layout has no room to
    // shift it and the cell starts at (6, 5). The text colour was not set, and black is expected
    // as the DC's default.
    const gfx::Bitmap expected
        = Expected("a&b", { 6, 5, 6 + width, 5 + 13 }, gfx::text_format::SingleLine | gfx::text_format::NoPrefix,
            bitmap.Bounds(), gfx::MakeColor(0, 0, 0), gfx::MakeColor(0, 0xFF, 0), nullptr, &written);
    EXPECT_EQ(bitmap, expected);
    // In OPAQUE mode the written area is the whole cell, here starting at bitmap pixel (10, 8),
    // and not just the pixels of the glyphs.
    EXPECT_EQ(written, (gfx::Rect { kOrigin.X + 6, kOrigin.Y + 5, width, 13 }));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], written);

    // Empty text counts as success but reports no area, so the vector still holds the one entry
    // from the first call.
    EXPECT_TRUE(TextOutA(dc, 0, 0, "", 0));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "abc", -1));
    EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 2));
    EXPECT_EQ(drawn.size(), 1u);
}

} // namespace
