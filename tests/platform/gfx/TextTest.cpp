// SPDX-License-Identifier: MIT

#include "platform/gfx/Text.h"

#include "common/Sanitizer.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Font;
using gfx::FontSpec;
using gfx::Rect;
namespace tf = gfx::text_format;

constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kBlack = 0xFF000000;
// One line centred both ways. Prefix processing stays on, because NoPrefix is not among the flags.
constexpr std::uint32_t kCaption = tf::SingleLine | tf::VCenter | tf::Center;

// The font most tests share. Its cell is 13 pixels high, and many expected sizes and positions
// below are written with that 13, so changing the face or the height here breaks them.
std::shared_ptr<const Font> FormFont(bool underline = false, bool strikeOut = false)
{
    FontSpec spec { "MS Sans Serif", -11 };
    spec.Underline = underline;
    spec.StrikeOut = strikeOut;
    return Font::Open(spec);
}

int SumOfAdvances(const Font& font, std::string_view text)
{
    int sum = 0;
    // The cast matters where char is signed: byte 0xE9 would otherwise arrive as a negative number
    // instead of 233.
    for (const char c : text)
        sum += font.Advance(static_cast<unsigned char>(c));
    return sum;
}

// Every pixel at which two bitmaps of one size differ.
std::vector<gfx::Point> Differences(const Bitmap& a, const Bitmap& b)
{
    // The loops run over the size of the first bitmap, so the second must be at least as large.
    // Points come out row by row, left to right.
    std::vector<gfx::Point> points;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y))
                points.push_back({ x, y });
        }
    }
    return points;
}

// The bounds of every pixel that is not background.
Rect InkBounds(const Bitmap& bitmap, Color background)
{
    // Starts empty, and the union has to ignore an empty rectangle; otherwise the origin would be
    // pulled into the bounds. A bitmap without ink gives back this empty rectangle.
    Rect bounds;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (bitmap.Pixel(x, y) != background)
                bounds = gfx::Union(bounds, { x, y, 1, 1 });
        }
    }
    return bounds;
}

bool Inside(Rect inner, Rect outer)
{
    // A rectangle lies inside another when intersecting the two leaves it unchanged. An empty one
    // counts as inside wherever it is, so "nothing drawn" passes each containment check.
    return inner.IsEmpty() || gfx::Intersect(inner, outer) == inner;
}

// The rows in which every pixel of columns [left, right) has the given colour.
std::vector<int> FullRows(const Bitmap& bitmap, int left, int right, Color color)
{
    std::vector<int> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        // An empty column range yields no rows. Starting from true would report every row as full,
        // because the inner loop would never run.
        bool full = right > left;
        for (int x = left; x < right && full; ++x)
            full = bitmap.Pixel(x, y) == color;
        if (full)
            rows.push_back(y);
    }
    return rows;
}

// ---------------------------------------------------------------- code page

TEST(Cp1252, MapsBytesToTheirCharacters)
{
    struct Case {
        unsigned char byte;
        char32_t expected;
    };
    // The samples cover both sides of each boundary: bytes below 0x80 and from 0xA0 up map to
    // themselves, while the assigned bytes between them map to characters elsewhere in Unicode.
    const Case cases[] = {
        { 0x00, 0x0000 },
        { 0x41, 0x0041 },
        { 0x7F, 0x007F },
        { 0x80, 0x20AC },
        { 0x82, 0x201A },
        { 0x85, 0x2026 },
        { 0x8A, 0x0160 },
        { 0x8C, 0x0152 },
        { 0x8E, 0x017D },
        { 0x91, 0x2018 },
        { 0x96, 0x2013 },
        { 0x99, 0x2122 },
        { 0x9C, 0x0153 },
        { 0x9F, 0x0178 },
        { 0xA0, 0x00A0 },
        { 0xE9, 0x00E9 },
        { 0xFF, 0x00FF },
        // Unassigned in the code page: they stay themselves, as Windows converts them.
        { 0x81, 0x0081 },
        { 0x8D, 0x008D },
        { 0x8F, 0x008F },
        { 0x90, 0x0090 },
        { 0x9D, 0x009D },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(gfx::Cp1252ToUnicode(c.byte), c.expected);
    }
}

TEST(Cp1252, DiffersFromLatin1OnlyInTheAssignedHighControls)
{
    // Of the 32 bytes from 0x80 to 0x9F these five have no character of their own, which leaves 27
    // that must move.
    const std::set<int> unassigned { 0x81, 0x8D, 0x8F, 0x90, 0x9D };
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t mapped = gfx::Cp1252ToUnicode(static_cast<unsigned char>(byte));
        const bool assignedHigh = byte >= 0x80 && byte <= 0x9F && !unassigned.contains(byte);
        if (assignedHigh) {
            // The assigned characters all lie beyond Latin-1, the lowest being 0x0152, so none can
            // collide with a byte that maps to itself.
            EXPECT_GE(mapped, char32_t(0x100));
        } else {
            EXPECT_EQ(mapped, char32_t(byte));
        }
        seen.insert(mapped);
    }
    // 256 distinct results from 256 bytes mean that the mapping loses nothing and could be
    // reversed.
    EXPECT_EQ(seen.size(), 256u) << "two bytes map to one character";
}

// ---------------------------------------------------------------- faces and metrics

struct FaceCase {
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores. That is why it is kept apart from the face, which may hold spaces or be empty.
    const char* name;
    const char* face;
    const char* expectedFamily;
};

// GoogleTest finds this by argument-dependent lookup and uses it in messages; without it a failing
// parameter would be shown as raw bytes.
void PrintTo(const FaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaceLookup : public testing::TestWithParam<FaceCase> { };

TEST_P(FaceLookup, FindsTheExpectedFamily)
{
    const FaceCase& c = GetParam();
    const auto font = Font::Open({ c.face, -11 });
    EXPECT_EQ(font->FamilyName(), c.expectedFamily);
    // The spec keeps the name that was asked for, even when another family was opened: for
    // "Tahoma" the family is Liberation Sans, but the spec still says "Tahoma".
    EXPECT_EQ(font->Spec().Name, c.face);
}

// The expected families are real fonts, so Liberation Sans, Mono and Serif and DejaVu Sans have to
// be installed where these tests run. The last case has other letter case and two spaces, and must
// still find the installed family.
INSTANTIATE_TEST_SUITE_P(WindowsNames, FaceLookup,
    testing::Values(FaceCase { "MsSansSerif", "MS Sans Serif", "Liberation Sans" },
        FaceCase { "MsShellDlg", "MS Shell Dlg", "Liberation Sans" },
        FaceCase { "Tahoma", "Tahoma", "Liberation Sans" }, FaceCase { "SegoeUi", "Segoe UI", "Liberation Sans" },
        FaceCase { "Arial", "Arial", "Liberation Sans" }, FaceCase { "CourierNew", "Courier New", "Liberation Mono" },
        FaceCase { "TimesNewRoman", "Times New Roman", "Liberation Serif" },
        FaceCase { "CaseDoesNotMatter", "times new roman", "Liberation Serif" },
        FaceCase { "UnknownFallsBackToSans", "No Such Face 12345", "Liberation Sans" },
        FaceCase { "EmptyNameIsSans", "", "Liberation Sans" },
        FaceCase { "InstalledFamilyIsKept", "DejaVu Sans", "DejaVu Sans" },
        FaceCase { "InstalledFamilyInAnyCaseAndSpacing", "dejavu  SANS", "DejaVu Sans" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontMetrics, FormFontHasTextHeight13)
{
    const auto font = FormFont();
    const gfx::FontMetrics& m = font->Metrics();
    EXPECT_EQ(m.Height, 13);
    EXPECT_EQ(m.Ascent + m.Descent, m.Height);
    // The cell of 13 is the character height of 11 plus 2 rows of internal leading above it.
    EXPECT_EQ(m.InternalLeading, 2);
    EXPECT_EQ(font->CharacterHeight(), 11);
}

TEST(FontMetrics, HeightsFollowTheWindowsRelations)
{
    // The sign of the height selects its meaning. With -20 the characters are 20 high and the cell
    // is at least that; with 20 the cell is exactly 20 and the characters are no taller. Zero gets
    // only the checks common to both, as its size depends on the resolution.
    for (int height = -72; height <= 72; ++height) {
        SCOPED_TRACE(height);
        const auto font = Font::Open({ "MS Sans Serif", height });
        const gfx::FontMetrics& m = font->Metrics();
        EXPECT_EQ(m.Height, m.Ascent + m.Descent);
        // Internal leading is whatever the cell has beyond the character height, so it follows
        // from the other two values and must not drift from them.
        EXPECT_EQ(m.InternalLeading, m.Height - font->CharacterHeight());
        EXPECT_GE(m.Descent, 0);
        if (height < 0) {
            EXPECT_EQ(font->CharacterHeight(), -height);
            EXPECT_GE(m.Height, -height);
        } else if (height > 0) {
            EXPECT_EQ(m.Height, height) << "a positive height is the cell height";
            EXPECT_LE(font->CharacterHeight(), height);
        }
    }
}

TEST(FontMetrics, ZeroHeightIsEightPointsAtTheResolution)
{
    struct Case {
        int pixelsPerInch;
        int characterHeight;
    };
    // Eight points are 8 * pixelsPerInch / 72 pixels, rounded to nearest: 96 gives 10.67 and so
    // 11, 120 gives 13.33 and so 13, 144 gives exactly 16 and 72 exactly 8.
    for (const Case c : { Case { 96, 11 }, Case { 120, 13 }, Case { 144, 16 }, Case { 72, 8 } }) {
        SCOPED_TRACE(c.pixelsPerInch);
        const auto font = Font::Open({ "MS Sans Serif", 0 }, c.pixelsPerInch);
        EXPECT_EQ(font->CharacterHeight(), c.characterHeight);
        // Asking for the computed height outright must give the same cell, so zero is a shorthand
        // and not a separate kind of font.
        const auto same = Font::Open({ "MS Sans Serif", -c.characterHeight }, c.pixelsPerInch);
        EXPECT_EQ(font->Metrics().Height, same->Metrics().Height);
    }
}

TEST(FontMetrics, AverageAndMaximumWidthsComeFromTheAdvances)
{
    const auto font = FormFont();
    int widest = 0;
    // Starts at the space: the control codes below 0x20 are left out of the maximum.
    for (int c = 0x20; c < 256; ++c)
        widest = std::max(widest, font->Advance(static_cast<unsigned char>(c)));
    EXPECT_EQ(font->Metrics().MaxCharWidth, widest);
    // Only a range is checked for the average, between a narrow and a wide letter, so the test
    // does not depend on how the average is weighted.
    EXPECT_GE(font->Metrics().AverageCharWidth, font->Advance('i'));
    EXPECT_LE(font->Metrics().AverageCharWidth, font->Advance('m'));
}

TEST(FontOpen, SharesOneFontPerSpec)
{
    // All four pointers are held to the end, so no font is freed and its address reused, which
    // could make the comparisons below pass or fail by chance.
    const auto first = FormFont();
    const auto again = FormFont();
    const auto bold = Font::Open({ "MS Sans Serif", -11, true });
    // The resolution is part of a font's identity even though a height of -11 asks for 11 pixels
    // at either one.
    const auto otherResolution = Font::Open({ "MS Sans Serif", -11 }, 120);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(first.get(), bold.get());
    EXPECT_NE(first.get(), otherResolution.get());
}

TEST(FontOpen, RefusesOutOfRangeSizes)
{
    struct Case {
        const char* name;
        int height;
        int pixelsPerInch;
    };
    // INT_MIN is listed because it has no positive counterpart in int: a range check that first
    // negates the height would overflow on it.
    const Case cases[] = {
        { "TooTall", Font::kMaxHeight + 1, 96 },
        { "TooTallNegative", -Font::kMaxHeight - 1, 96 },
        { "MostNegative", INT_MIN, 96 },
        { "Largest", INT_MAX, 96 },
        { "NoResolution", -11, 0 },
        { "NegativeResolution", -11, -96 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Font::Open({ "MS Sans Serif", c.height }, c.pixelsPerInch), gfx::Error);
    }
    // The limit itself is still allowed; only one pixel more is refused.
    EXPECT_NO_THROW(Font::Open({ "MS Sans Serif", -Font::kMaxHeight }));
}

class FontFile : public testing::Test {
protected:
    // GoogleTest runs this after a failed assertion as well, so the temporary files do not pile
    // up.
    void TearDown() override
    {
        for (const std::string& path : FPaths)
            std::filesystem::remove(path);
    }

    std::string WriteFile(const std::string& bytes)
    {
        // The process id keeps test programs running side by side apart, and the number of files
        // so far keeps those of one test apart. It is read before the path is added, so the first
        // file ends in "-0.ttf".
        const std::string name
            = "nimbo-text-test-" + std::to_string(::getpid()) + "-" + std::to_string(FPaths.size()) + ".ttf";
        FPaths.push_back((std::filesystem::temp_directory_path() / name).string());
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(FPaths.back(), std::ios::binary) << bytes;
        return FPaths.back();
    }

    // The files this fixture has created and must delete; each path is added before its file is
    // opened.
    std::vector<std::string> FPaths;
};

TEST_F(FontFile, MissingOrDamagedFileGivesAnErrorNamingIt)
{
    const std::string missing = "no/such/dir/font.ttf";
    const std::string damaged = WriteFile("this is not a font file at all");
    // The length is passed because the bytes start with a NUL: built from the literal alone, the
    // string would be empty.
    const std::string truncated = WriteFile(std::string("\0\1\0\0\0\x10", 6));
    for (const std::string& path : { missing, damaged, truncated }) {
        SCOPED_TRACE(path);
        // Written out instead of EXPECT_THROW because the message is checked too: it has to
        // contain the path. An exception of another type passes the handler and fails the test.
        try {
            Font::OpenFile(path, { "Broken", -11 });
            ADD_FAILURE() << "no error";
        } catch (const gfx::Error& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(path));
        }
    }
}

TEST(FontStyles, BoldAndItalicUseRealFacesWhenTheFamilyHasThem)
{
    const auto regular = FormFont();
    const auto bold = Font::Open({ "MS Sans Serif", -11, true });
    const auto boldItalic = Font::Open({ "MS Sans Serif", -11, true, true });
    // Different files show that separate faces were opened, and the flags below that no style was
    // imitated on top of them.
    EXPECT_NE(bold->FilePath(), regular->FilePath());
    EXPECT_NE(boldItalic->FilePath(), bold->FilePath());
    EXPECT_FALSE(bold->IsSyntheticBold());
    EXPECT_FALSE(boldItalic->IsSyntheticBold());
    EXPECT_FALSE(boldItalic->IsSyntheticItalic());
}

TEST(FontStyles, MissingBoldAndItalicAreSynthesised)
{
    // Opening by file gives the font no family to search. The one regular file is all there is, so
    // bold and italic have to be made from it.
    const std::string regularFile = FormFont()->FilePath();
    const auto regular = Font::OpenFile(regularFile, { "Plain", -11 });
    const auto bold = Font::OpenFile(regularFile, { "Plain", -11, true });
    const auto italic = Font::OpenFile(regularFile, { "Plain", -11, false, true });
    EXPECT_TRUE(bold->IsSyntheticBold());
    EXPECT_TRUE(italic->IsSyntheticItalic());
    // Synthetic bold makes each character one pixel wider, and measuring has to count that pixel;
    // the synthetic slant leaves the advance alone.
    EXPECT_EQ(bold->Advance('H'), regular->Advance('H') + 1);
    EXPECT_EQ(italic->Advance('H'), regular->Advance('H'));

    // Ink is the summed darkness of the picture: a black pixel adds 255, a white one 0 and an edge
    // pixel something between. One channel is enough because black text on white gives only greys.
    const auto draw = [](const Font& font) {
        Bitmap bitmap(40, 16, kWhite);
        gfx::DrawText(bitmap, bitmap.Bounds(), font, "HIH", bitmap.Bounds(), tf::SingleLine, kBlack);
        int ink = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (const Color pixel : bitmap.Row(y))
                ink += 255 - gfx::BlueOf(pixel);
        return std::make_pair(ink, bitmap);
    };
    const auto [regularInk, regularBitmap] = draw(*regular);
    const auto [boldInk, boldBitmap] = draw(*bold);
    const auto [italicInk, italicBitmap] = draw(*italic);
    // At least a quarter more ink is asked for, so a bold that merely widened the advances would
    // not pass.
    EXPECT_GT(boldInk, regularInk + regularInk / 4) << "synthetic bold adds too little ink";
    EXPECT_FALSE(italicBitmap == regularBitmap);
}

// ---------------------------------------------------------------- measuring

TEST(MeasureText, WidthIsTheSumOfIntegerAdvances)
{
    const auto font = FormFont();
    // "AVAWAY To" is full of pairs that kerning would pull together, so a kerned width would
    // differ from the plain sum. The last text checks bytes above 0x7F.
    for (const std::string_view text : { "NimboCheck", "AVAWAY To", "iiiiWWWW", "\x80\xE9\xFF" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gfx::MeasureText(*font, text, tf::NoPrefix).Width, SumOfAdvances(*font, text));
        EXPECT_EQ(gfx::MeasureText(*font, text, tf::NoPrefix).Height, 13);
    }
    // Empty text has no width but still the height of one line.
    EXPECT_EQ(gfx::MeasureText(*font, ""), (gfx::Size { 0, 13 }));
}

TEST(MeasureText, CountsLinesUnlessSingleLine)
{
    struct Case {
        const char* text;
        int lines;
        const char* widest;
    };
    const auto font = FormFont();
    // CR LF is one break, while a lone CR or LF is also a break. A break at the end opens another,
    // empty line, so "a\n" measures 26 high.
    const Case cases[] = {
        { "ab", 1, "ab" },
        { "a\nbcd", 2, "bcd" },
        { "abc\r\nd", 2, "abc" },
        { "a\rb", 2, "a" },
        { "a\n\nb", 3, "a" },
        { "a\n", 2, "a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gfx::MeasureText(*font, c.text), (gfx::Size { SumOfAdvances(*font, c.widest), 13 * c.lines }));
        // With SingleLine the breaks no longer add height; only the height is compared here.
        EXPECT_EQ(gfx::MeasureText(*font, c.text, tf::SingleLine).Height, 13);
    }
}

TEST(MeasureText, RefusesUnsupportedFlags)
{
    const auto font = FormFont();
    // A flag that is not supported refuses the whole call: measuring gives 0 x 0, drawing returns
    // 0 and the bitmap keeps its pixels. The flag is not simply ignored.
    for (const std::uint32_t flag : { 0x10u, 0x40u, 0x400u, 0x8000u }) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(gfx::MeasureText(*font, "abc", flag), (gfx::Size { 0, 0 }));
        Bitmap bitmap(20, 13, kWhite);
        EXPECT_EQ(gfx::DrawText(bitmap, bitmap.Bounds(), *font, "abc", bitmap.Bounds(), flag, kBlack), 0);
        EXPECT_EQ(bitmap, Bitmap(20, 13, kWhite));
    }
}

// ---------------------------------------------------------------- prefix processing

struct PrefixCase {
    const char* name;
    const char* text; // as passed, with prefix processing
    const char* shown; // the characters that must appear
    std::vector<int> marked; // indexes into shown that are underlined
};

void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrefixProcessing : public testing::TestWithParam<PrefixCase> { };

// Draws the text with prefixes and its shown characters without, and checks
// that the two pictures differ by exactly one underline bar per marked
// character, all in one row, each as wide as the character's advance.
TEST_P(PrefixProcessing, ShowsTheCharactersAndUnderlinesTheMarkedOnes)
{
    const PrefixCase& c = GetParam();
    const auto font = FormFont();
    // The offset of (2, 1) makes sure that the underline is placed relative to the layout and not
    // to the bitmap.
    const Rect layout { 2, 1, 90, 13 };
    Bitmap prefixed(100, 16, kWhite);
    Bitmap plain(100, 16, kWhite);
    gfx::DrawText(prefixed, prefixed.Bounds(), *font, c.text, layout, tf::SingleLine, kBlack);
    gfx::DrawText(plain, plain.Bounds(), *font, c.shown, layout, tf::SingleLine | tf::NoPrefix, kBlack);
    // The removed ampersands must not add to the width: "a&&b" measures as wide as "a&b".
    EXPECT_EQ(gfx::MeasureText(*font, c.text).Width, SumOfAdvances(*font, c.shown));

    std::set<int> expectedColumns;
    const std::string_view shown = c.shown;
    for (const int index : c.marked) {
        // For "Nim&bo" the mark is index 3 of "Nimbo", so the bar starts at 2 plus the advances of
        // "Nim" and runs for the advance of "b".
        const int left = layout.X + SumOfAdvances(*font, shown.substr(0, std::size_t(index)));
        for (int x = left; x < left + font->Advance(static_cast<unsigned char>(shown[std::size_t(index)])); ++x)
            expectedColumns.insert(x);
    }
    std::set<int> columns;
    std::set<int> rows;
    // The glyphs are the same in both pictures, so only the bars remain. The marked letters in the
    // cases have no descenders; black ink in the bar's row would look the same in both pictures
    // and leave a gap in the columns.
    for (const gfx::Point p : Differences(prefixed, plain)) {
        columns.insert(p.X);
        rows.insert(p.Y);
        EXPECT_EQ(prefixed.Pixel(p.X, p.Y), kBlack) << "at " << p.X << ", " << p.Y;
    }
    EXPECT_EQ(columns, expectedColumns);
    if (!c.marked.empty()) {
        // An ASSERT, because the next line reads the first element of the set.
        ASSERT_EQ(rows.size(), 1u);
        const int row = *rows.begin();
        // Rows count from the top of the cell, so the first row below the baseline is the ascent
        // itself.
        EXPECT_GE(row, layout.Y + font->Metrics().Ascent) << "underline above the baseline";
        EXPECT_LT(row, layout.Y + font->Metrics().Height) << "underline outside the cell";
    }
}

// Ampersands are read in pairs from the left: in "a&&&b" the first two make one "&" and the third
// marks "b", which is index 2 of what is shown.
INSTANTIATE_TEST_SUITE_P(Cases, PrefixProcessing,
    testing::Values(PrefixCase { "AmpersandMarksNext", "&x", "x", { 0 } },
        PrefixCase { "MarkInTheMiddle", "Nim&bo", "Nimbo", { 3 } },
        PrefixCase { "DoubleIsOneAmpersand", "a&&b", "a&b", {} },
        PrefixCase { "TrailingAmpersandDropped", "ab&", "ab", {} },
        PrefixCase { "DoubleThenMark", "a&&&b", "a&b", { 2 } }, PrefixCase { "TwoMarks", "&a&b", "ab", { 0, 1 } },
        PrefixCase { "OnlyAnAmpersand", "&", "", {} }, PrefixCase { "NoAmpersand", "Nimbo", "Nimbo", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefixProcessing, NoPrefixShowsEveryAmpersand)
{
    const auto font = FormFont();
    // All five characters count here, including the doubled ampersand and the one at the end.
    EXPECT_EQ(gfx::MeasureText(*font, "a&&b&", tf::NoPrefix).Width, SumOfAdvances(*font, "a&&b&"));
    Bitmap withFlag(60, 13, kWhite);
    Bitmap doubled(60, 13, kWhite);
    gfx::DrawText(withFlag, withFlag.Bounds(), *font, "a&b", withFlag.Bounds(), tf::SingleLine | tf::NoPrefix, kBlack);
    gfx::DrawText(doubled, doubled.Bounds(), *font, "a&&b", doubled.Bounds(), tf::SingleLine, kBlack);
    // Both calls have to show "a&b": one takes the ampersand literally, the other gets it from the
    // doubled one.
    EXPECT_EQ(withFlag, doubled);
}

// ---------------------------------------------------------------- placement

struct PlacementCase {
    const char* name;
    Rect layout;
    std::uint32_t format;
    // What DrawText returns: the distance from the top of the layout to the bottom of the text. In
    // a layout 20 high the 13-pixel line starts 3 rows down, which gives 16.
    int expectedResult;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class Placement : public testing::TestWithParam<PlacementCase> { };

// The text of an underlined font ends in a bar exactly as wide as the text, so
// the bar's columns show where the text was put; the whole picture must then
// equal the text drawn at the top-left of a cell at the computed place.
TEST_P(Placement, PutsTheTextWhereWindowsWould)
{
    const PlacementCase& c = GetParam();
    const auto font = FormFont(true);
    const std::string_view text = "NimboCheck";
    const int width = gfx::MeasureText(*font, text).Width;
    const int height = font->Metrics().Height;

    int x = c.layout.X;
    // Center is tested before Right, and below VCenter before Bottom, so the first flag wins if
    // both are set.
    if (c.format & tf::Center)
        x = c.layout.X + (c.layout.Width - width) / 2; // truncated toward zero
    else if (c.format & tf::Right)
        x = c.layout.Right() - width;
    // The vertical flags act on single lines only.
    const bool singleLine = c.format & tf::SingleLine;
    int y = c.layout.Y;
    // Integer division leaves the odd row below the text: 18 - 13 is 5, and the text starts 2 rows
    // down. For a layout one row too low, -1 / 2 gives 0, so the text stays at the top and does
    // not move up.
    if (singleLine && (c.format & tf::VCenter))
        y = c.layout.Y + (c.layout.Height - height) / 2;
    else if (singleLine && (c.format & tf::Bottom))
        y = c.layout.Bottom() - height;

    Bitmap drawn(120, 40, kWhite);
    // The clip is the whole bitmap here, so the layout alone has to cut off what sticks out.
    EXPECT_EQ(gfx::DrawText(drawn, drawn.Bounds(), *font, text, c.layout, c.format, kBlack), c.expectedResult);
    Bitmap expected(120, 40, kWhite);
    // The reference turns the layout's own clipping off and passes the layout as the clip. Both
    // pictures must then be cut at the same edges, though they get there in different ways.
    gfx::DrawText(expected, c.layout, *font, text, { x, y, width, height }, tf::SingleLine | tf::NoClip, kBlack);
    EXPECT_EQ(drawn, expected);

    // The part of the text's cell that can show. Wide texts are cut at the layout's sides, and the
    // bar is cut with them.
    const Rect visible = gfx::Intersect({ x, y, width, height }, c.layout);
    const std::vector<int> barRows = FullRows(drawn, visible.Left(), visible.Right(), kBlack);
    // Only the underline can fill every visible column, so exactly one full row means one bar, one
    // pixel thick.
    ASSERT_EQ(barRows.size(), 1u);
    EXPECT_GE(barRows[0], y + font->Metrics().Ascent);
    EXPECT_LT(barRows[0], y + height);
    // Skipped when the bar touches the edge of the bitmap, where there is no neighbouring pixel to
    // read.
    if (visible.Left() > 0) {
        EXPECT_NE(drawn.Pixel(visible.Left() - 1, barRows[0]), kBlack) << "bar starts too early";
    }
    if (visible.Right() < drawn.Width()) {
        // Right() is the first column past the rectangle, so this is the pixel next to the bar's
        // end.
        EXPECT_NE(drawn.Pixel(visible.Right(), barRows[0]), kBlack) << "bar ends too late";
    }
}

// RightBottom traces as 3 + 30 - 13 = 20 for the top row; the text ends at row 33, which is 30
// below the layout's top. VCenterNeedsSingleLine stays at the top and returns 13 in spite of its
// 30 rows.
INSTANTIATE_TEST_SUITE_P(Cases, Placement,
    testing::Values(PlacementCase { "CaptionCell", { 13, 0, 81, 13 }, kCaption, 13 },
        PlacementCase { "CaptionTallerControl", { 13, 2, 81, 20 }, kCaption, 16 },
        PlacementCase { "CaptionOddSpare", { 0, 0, 100, 18 }, kCaption, 15 },
        PlacementCase { "LeftTop", { 5, 4, 100, 30 }, tf::SingleLine, 13 },
        PlacementCase { "RightBottom", { 0, 3, 110, 30 }, tf::SingleLine | tf::Right | tf::Bottom, 30 },
        PlacementCase { "VCenterNeedsSingleLine", { 0, 0, 100, 30 }, tf::VCenter, 13 },
        PlacementCase { "WiderThanRectOddDifference", { 20, 5, 40, 13 }, kCaption, 13 },
        PlacementCase { "WiderThanRectLeft", { 20, 5, 33, 13 }, tf::SingleLine, 13 },
        PlacementCase { "LowerThanTextByOne", { 10, 10, 100, 12 }, kCaption, 13 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, MultipleLinesStackByTheTextHeight)
{
    const auto font = FormFont();
    Bitmap drawn(60, 40, kWhite);
    // Two lines of 13 give 26. Each line is centred by its own width, not as a block, which the
    // reference below repeats line by line.
    EXPECT_EQ(gfx::DrawText(drawn, drawn.Bounds(), *font, "ab\r\ncd", { 0, 0, 60, 40 }, tf::Center, kBlack), 26);
    Bitmap expected(60, 40, kWhite);
    const int first = gfx::MeasureText(*font, "ab").Width;
    const int second = gfx::MeasureText(*font, "cd").Width;
    gfx::DrawText(expected, expected.Bounds(), *font, "ab", { (60 - first) / 2, 0, first, 13 }, tf::SingleLine, kBlack);
    gfx::DrawText(
        expected, expected.Bounds(), *font, "cd", { (60 - second) / 2, 13, second, 13 }, tf::SingleLine, kBlack);
    EXPECT_EQ(drawn, expected);
}

// ---------------------------------------------------------------- clipping

TEST(Clipping, NothingIsWrittenOutsideTheRectangleOrTheClip)
{
    struct Case {
        const char* name;
        Rect clip;
        Rect layout;
        std::uint32_t format;
    };
    // The cases vary the three limits on drawing: the bitmap, the clip and the layout. NoClip
    // lifts only the last, so with a clip of columns 20 to 34 nothing may appear outside them even
    // though the layout starts at 10.
    const Case cases[] = {
        { "TextWiderThanRect", { 0, 0, 60, 30 }, { 10, 8, 25, 13 }, kCaption },
        { "RectLowerThanText", { 0, 0, 60, 30 }, { 5, 8, 50, 6 }, kCaption },
        { "ClipInsideRect", { 12, 9, 10, 4 }, { 5, 5, 50, 20 }, kCaption },
        { "RectRunsOffTheBitmap", { 0, 0, 60, 30 }, { -20, -7, 200, 20 }, kCaption },
        { "NoClipStillHonoursTheClip", { 20, 0, 15, 30 }, { 10, 8, 25, 13 }, kCaption | tf::NoClip },
        { "EmptyRect", { 0, 0, 60, 30 }, { 10, 10, 0, 13 }, kCaption },
        { "ClipOutsideTheBitmap", { 70, 40, 20, 20 }, { 0, 0, 60, 30 }, kCaption },
    };
    // Underline and strike-out are on so that the bars, which are drawn besides the glyphs, are
    // held to the same limits.
    const auto font = FormFont(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(60, 30, kWhite);
        // Starts with a value that is not empty, so a call that draws nothing but forgets to reset
        // it is noticed.
        Rect written { 1, 2, 3, 4 };
        gfx::DrawText(bitmap, c.clip, *font, "Nimbo&Check Nimbo", c.layout, c.format, kBlack, std::nullopt, &written);
        Rect allowed = gfx::Intersect(c.clip, bitmap.Bounds());
        if (!(c.format & tf::NoClip))
            allowed = gfx::Intersect(allowed, c.layout);
        const Rect ink = InkBounds(bitmap, kWhite);
        EXPECT_TRUE(Inside(ink, allowed));
        // The reported rectangle is held from both sides: it must cover all ink, yet stay within
        // the allowed area. It may be larger than the ink, because a cell also has pixels without
        // any.
        EXPECT_TRUE(Inside(ink, written)) << "a changed pixel was not reported";
        EXPECT_TRUE(Inside(written, allowed)) << "more reported than could be written";
        if (allowed.IsEmpty()) {
            EXPECT_TRUE(written.IsEmpty());
        } else {
            EXPECT_FALSE(ink.IsEmpty()) << "nothing drawn where text should show";
        }
    }
}

TEST(Clipping, FarAwayRectanglesAndLongTextsDoNotOverflow)
{
    struct Case {
        const char* name;
        Rect layout;
        std::uint32_t format;
        bool shows;
    };
    // The layouts sit at the ends of int. INT_MIN + 40 plus a width of INT_MAX is 39, so
    // right-aligned text ends inside the 60 columns and shows; likewise INT_MIN + 20 plus INT_MAX
    // puts the bottom at row 19 of 20. A negative size counts as empty.
    const Case cases[] = {
        { "NearTheLargestX", { INT_MAX - 5, 0, 5, 13 }, kCaption, false },
        { "WidestPossible", { INT_MIN + 40, 0, INT_MAX, 13 }, tf::SingleLine | tf::Right, true },
        { "TallestPossible", { 0, INT_MIN + 20, 60, INT_MAX }, tf::SingleLine | tf::Bottom, true },
        { "FarLeftUnclipped", { INT_MIN, INT_MIN, 10, 10 }, kCaption | tf::NoClip, false },
        { "NegativeSize", { 10, 5, -40, -13 }, kCaption, false },
    };
    const auto font = FormFont(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(60, 20, kWhite);
        gfx::DrawText(bitmap, bitmap.Bounds(), *font, "Nimbo&Check", c.layout, c.format, kBlack);
        EXPECT_EQ(InkBounds(bitmap, kWhite).IsEmpty(), !c.shows);
    }
}

TEST(Clipping, RightAlignedLongTextShowsItsEnd)
{
    const auto font = FormFont();
    const Rect layout { 5, 2, 50, 13 };
    // The 30 letters must fill the 50 visible columns by themselves. Otherwise the short text
    // would leave a gap at the left that the long one covers, and the pictures would differ.
    const std::string tail(30, 'x');
    Bitmap longText(60, 16, kWhite);
    Bitmap shortText(60, 16, kWhite);
    // The start of this text lies far left of the bitmap, yet the end must fall on the same pixels
    // as that of the short one.
    gfx::DrawText(longText, longText.Bounds(), *font, std::string(200000, 'x') + tail + "Nimbo", layout,
        tf::SingleLine | tf::Right, kBlack);
    gfx::DrawText(shortText, shortText.Bounds(), *font, tail + "Nimbo", layout, tf::SingleLine | tf::Right, kBlack);
    EXPECT_EQ(longText, shortText);
}

TEST(MeasureText, SaturatesInsteadOfOverflowing)
{
    // The tallest font allowed has wide advances, so fewer characters are needed to pass INT_MAX.
    const auto font = Font::Open({ "MS Sans Serif", -Font::kMaxHeight });
    // The division rounds down and loses less than one advance; the ten extra characters make up
    // for it, so the true sum is certain to exceed INT_MAX.
    const std::string text(std::size_t(INT_MAX / font->Advance('W')) + 10, 'W');
    EXPECT_EQ(gfx::MeasureText(*font, text, tf::SingleLine).Width, INT_MAX);
    Bitmap bitmap(20, 20, kWhite);
    // Only the width is capped. The line still counts as drawn and returns its normal height.
    EXPECT_EQ(gfx::DrawText(bitmap, bitmap.Bounds(), *font, text, bitmap.Bounds(), tf::SingleLine | tf::Right, kBlack),
        font->Metrics().Height);
}

TEST(Clipping, NoClipDrawsPastTheRectangle)
{
    const auto font = FormFont();
    Bitmap bitmap(80, 13, kWhite);
    // The text is far wider than these 10 columns, so centring makes it stick out on both sides,
    // and the clip, which is the whole bitmap, leaves it visible.
    const Rect layout { 30, 0, 10, 13 };
    gfx::DrawText(bitmap, bitmap.Bounds(), *font, "NimboCheck", layout, kCaption | tf::NoClip, kBlack);
    const Rect ink = InkBounds(bitmap, kWhite);
    EXPECT_LT(ink.Left(), layout.Left());
    EXPECT_GT(ink.Right(), layout.Right());
}

// ---------------------------------------------------------------- colour

TEST(TextColour, EmptyTextDrawsNothing)
{
    const auto font = FormFont(true, true);
    Bitmap bitmap(20, 13, kWhite);
    Rect written { 1, 1, 1, 1 };
    // A background colour is passed, yet there is no cell to fill. The result is 0 as well,
    // although measuring empty text gives the height of a line.
    EXPECT_EQ(
        gfx::DrawText(bitmap, bitmap.Bounds(), *font, "", bitmap.Bounds(), kCaption, kBlack, 0xFF00FF00, &written), 0);
    EXPECT_EQ(bitmap, Bitmap(20, 13, kWhite));
    EXPECT_TRUE(written.IsEmpty());
}

TEST(TextColour, CoveredPixelsTakeTheColourAndPartlyCoveredOnesBlend)
{
    // A large font has stems many pixels wide, so it has fully covered pixels.
    const auto font = Font::Open({ "MS Sans Serif", -60 });
    // None of the components is 0xFF, so drawing that made the pixels opaque would show up in the
    // alpha check.
    const Color background = gfx::MakeColor(0x10, 0x20, 0x30, 0x40);
    const Color text = gfx::MakeColor(0xC0, 0x80, 0xF0);
    Bitmap bitmap(120, 80, background);
    gfx::DrawText(bitmap, bitmap.Bounds(), *font, "MI", bitmap.Bounds(), tf::SingleLine, text);

    // What a fully covered pixel must hold: the colour of the text with the alpha that was already
    // in the bitmap.
    const Color textKeepingAlpha = (text & 0x00FFFFFF) | (background & 0xFF000000);
    int exact = 0;
    int blended = 0;
    // Compares against the smaller and the larger end, so it works whether a channel rises or
    // falls from background to text.
    const auto between = [](std::uint8_t value, std::uint8_t a, std::uint8_t b) {
        return value >= std::min(a, b) && value <= std::max(a, b);
    };
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const Color pixel = bitmap.Pixel(x, y);
            // An ASSERT, so one wrong alpha ends the test instead of reporting up to 9600 pixels.
            ASSERT_EQ(gfx::AlphaOf(pixel), gfx::AlphaOf(background)) << "alpha changed at " << x << ", " << y;
            if (pixel == textKeepingAlpha) {
                ++exact;
            } else if (pixel != background) {
                ++blended;
                EXPECT_TRUE(between(gfx::RedOf(pixel), gfx::RedOf(background), gfx::RedOf(text)));
                EXPECT_TRUE(between(gfx::GreenOf(pixel), gfx::GreenOf(background), gfx::GreenOf(text)));
                EXPECT_TRUE(between(gfx::BlueOf(pixel), gfx::BlueOf(background), gfx::BlueOf(text)));
            }
        }
    }
    EXPECT_GT(exact, 200);
    EXPECT_GT(blended, 0) << "no antialiasing at the edges";
}

TEST(TextColour, BackgroundFillsTheTextCellsOnly)
{
    const auto font = FormFont();
    // The fill takes only the colour from this value. Its low alpha must not reach the bitmap,
    // whose pixels have to stay at 0xFF.
    const Color background = gfx::MakeColor(0x00, 0x80, 0x00, 0x20);
    const std::string_view text = "Nimbo";
    const int width = gfx::MeasureText(*font, text).Width;
    const Rect layout { 0, 0, 60, 20 };
    // The place where kCaption puts the text: (20 - 13) / 2 is 3, so the cell covers rows 3 to 15.
    const Rect cell { (60 - width) / 2, 3, width, 13 };
    Bitmap bitmap(60, 20, kWhite);
    Rect written;
    gfx::DrawText(bitmap, bitmap.Bounds(), *font, text, layout, kCaption, kBlack, background, &written);
    // With a background the whole cell is written, so the report equals the cell exactly and not
    // just the bounds of the ink.
    EXPECT_EQ(written, cell);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const Color pixel = bitmap.Pixel(x, y);
            if (!cell.Contains({ x, y })) {
                ASSERT_EQ(pixel, kWhite) << "at " << x << ", " << y;
            } else {
                ASSERT_EQ(gfx::AlphaOf(pixel), 0xFF) << "the fill changed alpha at " << x << ", " << y;
            }
        }
    }
    // The cell's top row is internal leading and its bottom row lies below
    // every descent of the text: no ink there, only the background.
    EXPECT_THAT(FullRows(bitmap, cell.Left(), cell.Right(), (background & 0x00FFFFFF) | 0xFF000000),
        testing::IsSupersetOf({ cell.Top(), cell.Bottom() - 1 }));
}

TEST(TextStyles, UnderlineAndStrikeOutSpanTheText)
{
    const std::string_view text = "ace";
    struct Case {
        const char* name;
        bool underline;
        bool strikeOut;
    };
    // The same text without any line; what differs from it later can only come from the style.
    const auto plain = FormFont();
    const int width = gfx::MeasureText(*plain, text).Width;
    Bitmap plainBitmap(40, 13, kWhite);
    gfx::DrawText(plainBitmap, plainBitmap.Bounds(), *plain, text, plainBitmap.Bounds(), tf::SingleLine, kBlack);
    for (const Case c : { Case { "Underline", true, false }, Case { "StrikeOut", false, true } }) {
        SCOPED_TRACE(c.name);
        const auto font = FormFont(c.underline, c.strikeOut);
        Bitmap bitmap(40, 13, kWhite);
        gfx::DrawText(bitmap, bitmap.Bounds(), *font, text, bitmap.Bounds(), tf::SingleLine, kBlack);
        std::set<int> rows;
        for (const gfx::Point p : Differences(bitmap, plainBitmap)) {
            rows.insert(p.Y);
            // No line may run on past the last character.
            EXPECT_LT(p.X, width);
        }
        ASSERT_FALSE(rows.empty());
        const std::vector<int> full = FullRows(bitmap, 0, width, kBlack);
        // One row filled from the first to the last column of the text: the line has no gaps
        // between characters and is one pixel thick.
        ASSERT_EQ(full.size(), 1u);
        // The full row must also be among the changed ones, which ties it to the style and not to
        // the glyphs.
        EXPECT_TRUE(rows.contains(full[0]));
        if (c.underline) {
            EXPECT_GE(full[0], font->Metrics().Ascent) << "underline must lie below the baseline";
        } else {
            EXPECT_LT(full[0], font->Metrics().Ascent) << "strike-out must lie above the baseline";
        }
    }
}

// Sanitizer builds must tell the leak checker to leave fontconfig's few
// bytes alone, or every program that draws text fails when it ends.
#if defined(NIMBO_ADDRESS_SANITIZER)
} // namespace

// Declared at global scope, outside the unnamed namespace, so that it names the hook with external
// linkage that LeakSanitizer itself calls for its list of suppressions.
extern "C" const char* __lsan_default_suppressions();

namespace {

TEST(FontLookup, SanitizerBuildsLeaveLeaksInsideFontconfigAlone)
{
    // A "leak:" entry hides the leaks whose call stack matches the text after it, so leaks that
    // never pass through fontconfig are still reported.
    EXPECT_THAT(__lsan_default_suppressions(), ::testing::HasSubstr("leak:libfontconfig.so"));
}
#endif

} // namespace
