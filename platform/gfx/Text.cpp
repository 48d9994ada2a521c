// SPDX-License-Identifier: MIT

#include "platform/gfx/Text.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/FontLookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

namespace gfx {

namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F. The five bytes that
// the code page leaves unassigned map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kCp1252High {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// The weights of the lower-case letters a..z and the space in an average
// English text, per thousand: the classic definition of a font's average
// character width. Windows reports that width; we compute it from our own
// rounded advances, so that it agrees with what MeasureText gives.
constexpr std::array<int, 26> kLetterWeights { 64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56, 17, 4, 49, 56,
    71, 31, 10, 18, 3, 18, 2 };
constexpr int kSpaceWeight = 166;

// Synthetic italic shears glyphs by about 12 degrees, as a typical oblique does.
constexpr FT_Fixed kObliqueShear = 0x0366A;
// Synthetic bold widens every stroke, and with it every advance, by one pixel.
constexpr int kSyntheticBoldPixels = 1;
// The default size (height 0) is 8 points, the size of the dialog font.
constexpr int kDefaultPoints = 8;
constexpr int kMinPixelsPerInch = 1;
constexpr int kMaxPixelsPerInch = 4800;
// The largest em, as a multiple of the largest height, that a face may give.
constexpr double kMaxEmRatio = 4.0;

std::string FreeTypeMessage(FT_Error error)
{
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

int CeilDivide(long long numerator, long long denominator)
{
    return int((numerator + denominator - 1) / denominator);
}

int RoundFixed16(FT_Fixed value)
{
    return int((value + 0x8000) >> 16);
}

// One rendered character: coverage values 0..255 in rows, placed relative to
// the pen position on the baseline.
struct Glyph {
    int Left = 0; // first column, right of the pen
    int Top = 0; // first row, above the baseline
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Coverage;
};

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

} // namespace

struct Font::Impl {
    FontSpec Spec;
    FontMetrics Metrics;
    std::string Family;
    std::string Path;
    int CharacterHeight = 0;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    // Rows of the underline and strike-out, relative to the baseline (positive
    // below it), and their thickness in rows.
    int UnderlineOffset = 0;
    int UnderlineThickness = 1;
    int StrikeOutOffset = 0;
    int StrikeOutThickness = 1;
    std::array<int, 256> Advances {};

    // The library must outlive the face; members are destroyed in reverse order.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> Library;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> Face;

    // FreeType faces are not safe to use from two threads at once, so glyph
    // rendering is serialised; rendered glyphs never move once stored.
    mutable std::mutex GlyphMutex;
    mutable std::array<std::unique_ptr<const Glyph>, 256> Glyphs;

    const Glyph& GlyphOf(unsigned char character) const;
};

// The way Text.cpp's free functions reach the private parts of a Font.
struct FontAccess {
    using Impl = Font::Impl;
    static const Font::Impl& Of(const Font& font) { return *font.FImpl; }
    static std::shared_ptr<const Font> Make(std::unique_ptr<Font::Impl> impl)
    {
        return std::make_shared<const Font>(Font::PassKey {}, std::move(impl));
    }
};

namespace {

void CheckRequest(const FontSpec& spec, int pixelsPerInch)
{
    if (spec.Height < -Font::kMaxHeight || spec.Height > Font::kMaxHeight)
        throw Error("font height " + std::to_string(spec.Height) + " is out of range (at most "
            + std::to_string(Font::kMaxHeight) + " pixels either way)");
    if (pixelsPerInch < kMinPixelsPerInch || pixelsPerInch > kMaxPixelsPerInch)
        throw Error("font resolution " + std::to_string(pixelsPerInch) + " pixels per inch is out of range");
}

std::unique_ptr<FontAccess::Impl> LoadFace(
    const std::string& path, int faceIndex, const FontSpec& spec, int pixelsPerInch)
{
    CheckRequest(spec, pixelsPerInch);

    auto impl = std::make_unique<FontAccess::Impl>();
    impl->Spec = spec;
    impl->Path = path;

    FT_Library library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&library))
        throw Error("FreeType could not be initialised: " + FreeTypeMessage(error));
    impl->Library.reset(library);

    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(library, path.c_str(), faceIndex, &face))
        throw Error("cannot load font file \"" + path + "\": " + FreeTypeMessage(error));
    impl->Face.reset(face);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        throw Error("font file \"" + path + "\" holds no scalable face");
    impl->Family = face->family_name ? face->family_name : "";

    // Windows measures a TrueType font by its Windows ascent and descent; a
    // face without them (Type 1, old Mac fonts) gives its general ones.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    long long winAscent = face->ascender;
    long long winDescent = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0)
        throw Error("font file \"" + path + "\" has no usable ascent and descent");
    const long long unitsPerEm = face->units_per_EM;

    // A negative or default height fixes the character height. Ascent and
    // descent are rounded up each, so the cell holds every row a glyph can
    // reach. A positive height fixes the cell, and the em follows from it.
    FontMetrics& metrics = impl->Metrics;
    double pixelsPerEm = 0;
    if (spec.Height <= 0) {
        const int characterHeight
            = spec.Height < 0 ? -spec.Height : int(std::lround(kDefaultPoints * pixelsPerInch / 72.0));
        pixelsPerEm = characterHeight;
        impl->CharacterHeight = characterHeight;
        metrics.Ascent = CeilDivide(winAscent * characterHeight, unitsPerEm);
        metrics.Descent = CeilDivide(winDescent * characterHeight, unitsPerEm);
    } else {
        pixelsPerEm = double(spec.Height) * double(unitsPerEm) / double(winAscent + winDescent);
        impl->CharacterHeight = int(std::lround(pixelsPerEm));
        metrics.Ascent = int(std::lround(double(winAscent) * spec.Height / double(winAscent + winDescent)));
        metrics.Descent = spec.Height - metrics.Ascent;
    }
    metrics.Height = metrics.Ascent + metrics.Descent;
    metrics.InternalLeading = metrics.Height - impl->CharacterHeight;
    const double scale = pixelsPerEm / double(unitsPerEm);
    if (hhea) {
        const long long lineSpacing = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
        metrics.ExternalLeading = std::max(0, int(std::lround(double(lineSpacing - winAscent - winDescent) * scale)));
    }

    // A cell height can only ask for a much larger em from a face whose
    // ascent and descent are absurdly small; its glyphs would not fit memory.
    if (pixelsPerEm > kMaxEmRatio * Font::kMaxHeight)
        throw Error("font file \"" + path + "\" gives an em of " + std::to_string(std::lround(pixelsPerEm))
            + " pixels for height " + std::to_string(spec.Height));
    const auto size26Dot6 = FT_F26Dot6(std::max(1L, std::lround(pixelsPerEm * 64)));
    if (const FT_Error error = FT_Set_Char_Size(face, 0, size26Dot6, 72, 72))
        throw Error("font file \"" + path + "\" cannot be sized: " + FreeTypeMessage(error));
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        throw Error("font file \"" + path + "\" has no Unicode character map");

    // Advances are the unhinted widths rounded to whole pixels, as Windows
    // positions characters at whole pixels; text is measured by summing them.
    impl->SyntheticBold = spec.Bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    impl->SyntheticItalic = spec.Italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    for (int byte = 0; byte < 256; ++byte) {
        const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(static_cast<unsigned char>(byte)));
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, index, FT_LOAD_NO_HINTING, &advance) != 0)
            advance = 0;
        impl->Advances[std::size_t(byte)] = RoundFixed16(advance) + (impl->SyntheticBold ? kSyntheticBoldPixels : 0);
    }
    int weighted = impl->Advances[' '] * kSpaceWeight;
    int totalWeight = kSpaceWeight;
    for (int letter = 0; letter < 26; ++letter) {
        weighted += impl->Advances[std::size_t('a' + letter)] * kLetterWeights[std::size_t(letter)];
        totalWeight += kLetterWeights[std::size_t(letter)];
    }
    metrics.AverageCharWidth = (weighted + totalWeight / 2) / totalWeight;
    metrics.MaxCharWidth = *std::max_element(impl->Advances.begin() + 0x20, impl->Advances.end());

    // Lines sit inside the cell: the underline below the baseline with a gap
    // of at least one row where the descent allows, the strike-out above it.
    const auto pixels = [&](double units) { return units * scale; };
    impl->UnderlineThickness = std::max(1, int(std::lround(pixels(face->underline_thickness))));
    const double underlineCentre = -pixels(face->underline_position);
    const int lowestUnderline = std::max(0, metrics.Descent - impl->UnderlineThickness);
    impl->UnderlineOffset = std::clamp(int(std::lround(underlineCentre - impl->UnderlineThickness / 2.0)),
        std::min(1, lowestUnderline), lowestUnderline);
    double strikeTop = 0.25 * double(winAscent) * scale;
    impl->StrikeOutThickness = impl->UnderlineThickness;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        strikeTop = pixels(os2->yStrikeoutPosition);
        impl->StrikeOutThickness = std::max(1, int(std::lround(pixels(os2->yStrikeoutSize))));
    }
    impl->StrikeOutOffset = std::clamp(-int(std::lround(strikeTop)), -metrics.Ascent, std::max(0, metrics.Descent - 1));
    return impl;
}

// Copies a rendered FreeType bitmap into coverage rows of 0..255.
bool CopyCoverage(FT_Library library, const FT_Bitmap& source, Glyph& glyph)
{
    glyph.Width = int(source.width);
    glyph.Height = int(source.rows);
    glyph.Coverage.assign(std::size_t(glyph.Width) * std::size_t(glyph.Height), 0);
    if (glyph.Coverage.empty())
        return true;
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY && source.num_grays == 256 && source.pitch > 0) {
        for (int row = 0; row < glyph.Height; ++row)
            std::copy_n(source.buffer + std::ptrdiff_t(row) * source.pitch, glyph.Width,
                glyph.Coverage.begin() + std::ptrdiff_t(row) * glyph.Width);
        return true;
    }
    // Anything else (one bit per pixel, fewer grey levels, upward rows) is
    // first converted to one byte per pixel with downward rows.
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    if (FT_Bitmap_Convert(library, &source, &converted, 1) != 0 || converted.num_grays < 2) {
        FT_Bitmap_Done(library, &converted);
        return false;
    }
    const int levels = converted.num_grays - 1;
    const int rows = std::min(glyph.Height, int(converted.rows));
    const int columns = std::min(glyph.Width, int(converted.width));
    for (int row = 0; row < rows; ++row) {
        const unsigned char* line = converted.buffer + std::ptrdiff_t(row) * converted.pitch;
        for (int column = 0; column < columns; ++column)
            glyph.Coverage[std::size_t(row * glyph.Width + column)]
                = std::uint8_t(std::min(255, line[column] * 255 / levels));
    }
    FT_Bitmap_Done(library, &converted);
    return true;
}

} // namespace

const Glyph& Font::Impl::GlyphOf(unsigned char character) const
{
    std::unique_ptr<const Glyph>& slot = Glyphs[character];
    if (slot)
        return *slot;

    auto glyph = std::make_unique<Glyph>();
    FT_Face face = Face.get();
    const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(character));
    // Light hinting snaps stems to whole rows only, which keeps small text
    // crisp vertically without distorting the shapes across.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0
        && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_GlyphSlot rendered = face->glyph;
        if (SyntheticItalic) {
            const FT_Matrix shear { 0x10000, kObliqueShear, 0, 0x10000 };
            FT_Outline_Transform(&rendered->outline, &shear);
        }
        if (SyntheticBold)
            FT_Outline_EmboldenXY(&rendered->outline, kSyntheticBoldPixels * 64, 0);
        if (FT_Render_Glyph(rendered, FT_RENDER_MODE_NORMAL) == 0
            && CopyCoverage(Library.get(), rendered->bitmap, *glyph)) {
            glyph->Left = rendered->bitmap_left;
            glyph->Top = rendered->bitmap_top;
        } else {
            *glyph = Glyph {};
        }
    }
    // A character the face cannot render draws nothing but keeps its advance.
    slot = std::move(glyph);
    return *slot;
}

Font::Font(PassKey, std::unique_ptr<Impl> impl)
    : FImpl(std::move(impl))
{
}

Font::~Font() = default;

std::shared_ptr<const Font> Font::Open(const FontSpec& spec, int pixelsPerInch)
{
    // Forms ask for the same few fonts again and again; a font stays shared
    // while anyone holds it, so each is found and loaded once.
    using Key = std::tuple<std::string, int, bool, bool, bool, bool, int, int>;
    static std::mutex mutex;
    static std::map<Key, std::weak_ptr<const Font>> open;

    const Key key { spec.Name, spec.Height, spec.Bold, spec.Italic, spec.Underline, spec.StrikeOut, spec.Charset,
        pixelsPerInch };
    const std::lock_guard lock(mutex);
    if (const auto found = open.find(key); found != open.end()) {
        if (auto font = found->second.lock())
            return font;
    }
    // A request out of range is the caller's fault, not the face's: it must
    // not make the finder doubt its faces.
    CheckRequest(spec, pixelsPerInch);
    auto font = FontAccess::Make(FaceFinder::OfProcess().Open(spec.Name, spec.Bold, spec.Italic,
        [&](const FaceChoice& choice) { return LoadFace(choice.Path, choice.Index, spec, pixelsPerInch); }));
    std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
    open[key] = font;
    return font;
}

std::shared_ptr<const Font> Font::OpenFile(const std::string& path, const FontSpec& spec, int pixelsPerInch)
{
    return FontAccess::Make(LoadFace(path, 0, spec, pixelsPerInch));
}

const FontSpec& Font::Spec() const
{
    return FImpl->Spec;
}
const FontMetrics& Font::Metrics() const
{
    return FImpl->Metrics;
}
std::string Font::FamilyName() const
{
    return FImpl->Family;
}
std::string Font::FilePath() const
{
    return FImpl->Path;
}
int Font::CharacterHeight() const
{
    return FImpl->CharacterHeight;
}
bool Font::IsSyntheticBold() const
{
    return FImpl->SyntheticBold;
}
bool Font::IsSyntheticItalic() const
{
    return FImpl->SyntheticItalic;
}
int Font::Advance(unsigned char character) const
{
    return FImpl->Advances[character];
}

std::string StripPrefixes(std::string_view text, std::vector<std::size_t>* marked)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            if (i + 1 == text.size())
                break; // a trailing '&' marks nothing and is not shown
            c = text[++i];
            if (c != '&' && marked)
                marked->push_back(shown.size());
        }
        shown.push_back(c);
    }
    return shown;
}

namespace {

// One line of text after prefix processing: the characters shown and which of
// them are marked for underlining.
struct Line {
    std::string Characters;
    std::vector<std::size_t> Marked;
    std::int64_t Width = 0;
};

void AppendLine(std::vector<Line>& lines, std::string_view text, bool prefixes, const FontAccess::Impl& font)
{
    Line& line = lines.emplace_back();
    line.Characters = prefixes ? StripPrefixes(text, &line.Marked) : std::string(text);
    for (const char c : line.Characters)
        line.Width += font.Advances[static_cast<unsigned char>(c)];
}

std::vector<Line> SplitLines(std::string_view text, std::uint32_t format, const FontAccess::Impl& font)
{
    const bool prefixes = !(format & text_format::NoPrefix);
    std::vector<Line> lines;
    if (format & text_format::SingleLine) {
        AppendLine(lines, text, prefixes, font);
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        AppendLine(lines, text.substr(start, i - start), prefixes, font);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    AppendLine(lines, text.substr(start), prefixes, font);
    return lines;
}

int Saturated(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The part of a rectangle given by 64-bit position and size that lies inside
// visible.
Rect ClipWide(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, Rect visible)
{
    const std::int64_t left = std::max<std::int64_t>(x, visible.Left());
    const std::int64_t top = std::max<std::int64_t>(y, visible.Top());
    const std::int64_t right = std::min<std::int64_t>(x + std::max<std::int64_t>(width, 0), visible.Right());
    const std::int64_t bottom = std::min<std::int64_t>(y + std::max<std::int64_t>(height, 0), visible.Bottom());
    if (right <= left || bottom <= top)
        return {};
    return Rect::FromEdges(int(left), int(top), int(right), int(bottom));
}

std::uint8_t Mix(std::uint8_t over, std::uint8_t under, unsigned coverage)
{
    return std::uint8_t((over * coverage + under * (255 - coverage) + 127) / 255);
}

// Sets the colour channels of the pixels of area (already clipped), keeping
// their alpha.
void FillColour(Bitmap& target, Rect area, Color color)
{
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        std::span<Color> row = target.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        for (Color& pixel : row)
            pixel = (pixel & 0xFF000000u) | (color & 0x00FFFFFFu);
    }
}

// Blends a glyph's coverage in color over the target with its pen on the
// baseline at origin, inside visible only; returns the area changed.
Rect BlendGlyph(Bitmap& target, Rect visible, const Glyph& glyph, Point origin, Color color)
{
    const Rect box { origin.X + glyph.Left, origin.Y - glyph.Top, glyph.Width, glyph.Height };
    const Rect area = Intersect(box, visible);
    if (area.IsEmpty())
        return {};
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        const std::uint8_t* coverage
            = glyph.Coverage.data() + std::size_t(y - box.Y) * std::size_t(glyph.Width) + std::size_t(area.X - box.X);
        std::span<Color> row = target.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        for (Color& pixel : row) {
            const unsigned c = *coverage++;
            if (c == 0)
                continue;
            if (c == 255) {
                pixel = (pixel & 0xFF000000u) | (color & 0x00FFFFFFu);
                continue;
            }
            pixel = MakeColor(Mix(RedOf(color), RedOf(pixel), c), Mix(GreenOf(color), GreenOf(pixel), c),
                Mix(BlueOf(color), BlueOf(pixel), c), AlphaOf(pixel));
        }
    }
    return area;
}

} // namespace

Size MeasureText(const Font& font, std::string_view text, std::uint32_t format)
{
    if (format & ~text_format::Supported)
        return {};
    const FontAccess::Impl& impl = FontAccess::Of(font);
    const std::vector<Line> lines = SplitLines(text, format, impl);
    std::int64_t width = 0;
    for (const Line& line : lines)
        width = std::max(width, line.Width);
    return { Saturated(width), Saturated(std::int64_t(lines.size()) * impl.Metrics.Height) };
}

int DrawText(Bitmap& target, Rect clip, const Font& font, std::string_view text, Rect layout, std::uint32_t format,
    Color color, std::optional<Color> background, Rect* written)
{
    if (written)
        *written = {};
    if (text.empty() || (format & ~text_format::Supported))
        return 0;

    const FontAccess::Impl& impl = FontAccess::Of(font);
    const std::int64_t lineHeight = impl.Metrics.Height;
    const std::vector<Line> lines = SplitLines(text, format, impl);
    const bool singleLine = format & text_format::SingleLine;

    // Windows centres with integer division, which truncates toward zero, so
    // a text wider than its rectangle overhangs one pixel more on the right
    // when the difference is odd. Positions are 64-bit: a long text or a
    // far-away rectangle must not overflow on its way to being clipped.
    std::int64_t top = layout.Y;
    std::int64_t result = std::int64_t(lines.size()) * lineHeight;
    if (singleLine && (format & text_format::VCenter)) {
        top = layout.Y + (layout.Height - lineHeight) / 2;
        result = top + lineHeight - layout.Y;
    } else if (singleLine && (format & text_format::Bottom)) {
        top = std::int64_t(layout.Y) + layout.Height - lineHeight;
        result = layout.Height;
    }

    Rect visible = Intersect(clip, target.Bounds());
    if (!(format & text_format::NoClip))
        visible = ClipWide(layout.X, layout.Y, layout.Width, layout.Height, visible);
    if (visible.IsEmpty())
        return Saturated(result);

    // Glyphs are looked up under the font's lock once per call; the pointers
    // stay valid afterwards because rendered glyphs are never replaced.
    std::array<const Glyph*, 256> glyphs {};
    {
        const std::lock_guard lock(impl.GlyphMutex);
        for (const Line& line : lines) {
            for (const char c : line.Characters) {
                const auto character = static_cast<unsigned char>(c);
                if (!glyphs[character])
                    glyphs[character] = &impl.GlyphOf(character);
            }
        }
    }

    Rect changed;
    const auto fill = [&](Rect area, Color colour) {
        if (area.IsEmpty())
            return;
        FillColour(target, area, colour);
        changed = Union(changed, area);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::int64_t x = layout.X;
        if (format & text_format::Center)
            x = layout.X + (layout.Width - line.Width) / 2;
        else if (format & text_format::Right)
            x = std::int64_t(layout.X) + layout.Width - line.Width;
        const std::int64_t y = top + std::int64_t(i) * lineHeight;
        const std::int64_t baseline = y + impl.Metrics.Ascent;

        if (background)
            fill(ClipWide(x, y, line.Width, lineHeight, visible), *background);
        std::int64_t pen = x;
        std::size_t nextMark = 0;
        for (std::size_t j = 0; j < line.Characters.size(); ++j) {
            const auto character = static_cast<unsigned char>(line.Characters[j]);
            const int advance = impl.Advances[character];
            const Glyph& glyph = *glyphs[character];
            // Only a glyph that reaches the visible area is drawn; its pen
            // then lies close to the bitmap and fits an int.
            if (!ClipWide(pen + glyph.Left, baseline - glyph.Top, glyph.Width, glyph.Height, visible).IsEmpty())
                changed = Union(changed, BlendGlyph(target, visible, glyph, { int(pen), int(baseline) }, color));
            if (nextMark < line.Marked.size() && line.Marked[nextMark] == j) {
                fill(ClipWide(pen, baseline + impl.UnderlineOffset, advance, impl.UnderlineThickness, visible), color);
                ++nextMark;
            }
            pen += advance;
        }
        if (impl.Spec.Underline)
            fill(ClipWide(x, baseline + impl.UnderlineOffset, line.Width, impl.UnderlineThickness, visible), color);
        if (impl.Spec.StrikeOut)
            fill(ClipWide(x, baseline + impl.StrikeOutOffset, line.Width, impl.StrikeOutThickness, visible), color);
    }
    if (written)
        *written = changed;
    return Saturated(result);
}

char32_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80u];
    return byte;
}

std::string Utf8FromCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // Code page 1252 reaches no further than U+2122, so three bytes hold every character.
        const char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(c));
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace gfx
