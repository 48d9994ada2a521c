// SPDX-License-Identifier: MIT

#include "platform/win32/Text.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/Text.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/TextInternal.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace win32 {

namespace {

// Text is laid out in pixels; logical units are pixels in every DC we make.
constexpr int kPixelsPerInch = 96;
// A weight from here up asks for the bold face.
constexpr LONG kBoldFrom = FW_SEMIBOLD;
// Text positions are refused beyond this distance from the origin of the
// target, which keeps every sum of coordinates and widths far from overflow.
constexpr std::int64_t kCoordinateLimit = std::int64_t(1) << 27;

// DrawTextA flags that reach the text layout as they are, and the one that
// DrawTextA handles itself.
constexpr UINT kLayoutFlags = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr UINT kDrawTextFlags = kLayoutFlags | DT_CALCRECT;
static_assert(kLayoutFlags == gfx::text_format::Supported, "DrawTextA flags and the text layout's must agree");

struct FontObject {
    std::shared_ptr<const gfx::Font> Font;
    LOGFONTA LogFont {};
    bool Stock = false;
};

// Every font object behind its handle, with the stock fonts made so far.
// Fonts are opened from any thread that measures text, so the table has a lock.
struct FontTable {
    std::mutex Mutex;
    GdiTable<FontObject, GdiKind::Font> Objects;
    std::array<HFONT, DEFAULT_GUI_FONT + 1> Stock {};
};

FontTable& Fonts()
{
    // NOTE: never destroyed, so that font objects freed by destructors of
    // other static objects at exit still find their table.
    static FontTable& table = *new FontTable;
    return table;
}

// The object a handle names, or null; the caller holds the table's lock.
FontObject* FindFont(FontTable& table, HFONT font)
{
    return table.Objects.Find(font);
}

HFONT AddFont(FontTable& table, FontObject object)
{
    return HFONT(table.Objects.Add(std::make_unique<FontObject>(std::move(object))));
}

// The font a LOGFONTA asks for, or nothing when we cannot honour it.
std::optional<gfx::FontSpec> SpecOf(const LOGFONTA& logFont)
{
    const std::size_t nameLength = strnlen(logFont.lfFaceName, LF_FACESIZE);
    if (nameLength == LF_FACESIZE)
        return std::nullopt; // no terminating NUL: the name's end is unknown
    // Stretched and rotated text are not supported; refusing them is better
    // than drawing upright text of the wrong width.
    if (logFont.lfWidth != 0 || logFont.lfEscapement != 0 || logFont.lfOrientation != 0)
        return std::nullopt;
    gfx::FontSpec spec;
    spec.Name.assign(logFont.lfFaceName, nameLength);
    spec.Height = logFont.lfHeight;
    spec.Bold = logFont.lfWeight >= kBoldFrom;
    spec.Italic = logFont.lfItalic != 0;
    spec.Underline = logFont.lfUnderline != 0;
    spec.StrikeOut = logFont.lfStrikeOut != 0;
    spec.Charset = logFont.lfCharSet;
    return spec;
}

// A font that cannot be made leaves text undrawn, which the user sees
// without learning why; the first such failure is told on standard error
// with its reason. Later ones almost always share it (no font set up at all)
// and would only repeat it at every repaint.
void ReportMissingFont(const std::string& face, const gfx::Error& error)
{
    static std::atomic<bool> reported { false };
    if (reported.exchange(true))
        return;
    std::fprintf(stderr, "nimbo: font \"%s\" is unavailable, so text is not drawn: %s\n", face.c_str(), error.what());
    std::fflush(stderr);
}

HFONT CreateFont(const LOGFONTA& logFont, bool stock)
{
    const std::optional<gfx::FontSpec> spec = SpecOf(logFont);
    if (!spec)
        return nullptr;
    std::shared_ptr<const gfx::Font> font;
    try {
        font = gfx::Font::Open(*spec, kPixelsPerInch);
    } catch (const gfx::Error& error) {
        // The Windows API reports a font that cannot be made by a null
        // handle, and callers check for it.
        ReportMissingFont(spec->Name, error);
        return nullptr;
    }
    FontTable& table = Fonts();
    const std::lock_guard lock(table.Mutex);
    return AddFont(table, FontObject { std::move(font), logFont, stock });
}

LOGFONTA StockLogFont(const char* name, LONG height, LONG weight)
{
    LOGFONTA logFont {};
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(logFont.lfFaceName, name, LF_FACESIZE - 1);
    return logFont;
}

// What the stock fonts stand for: the dialog font at 8 points, and the
// classic system and fixed-pitch fonts by their cell heights.
std::optional<LOGFONTA> StockDefinition(int index)
{
    switch (index) {
    case DEFAULT_GUI_FONT:
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
        return StockLogFont(win32::kDialogFaceName, -11, FW_NORMAL);
    case SYSTEM_FONT:
        return StockLogFont("System", 16, FW_BOLD);
    case ANSI_FIXED_FONT:
        return StockLogFont("Courier", 13, FW_NORMAL);
    case OEM_FIXED_FONT:
        return StockLogFont("Terminal", 12, FW_NORMAL);
    case SYSTEM_FIXED_FONT:
        return StockLogFont("Fixedsys", 15, FW_NORMAL);
    default:
        return std::nullopt;
    }
}

gfx::Color ColorOf(COLORREF color)
{
    return gfx::MakeColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The characters of an "A" text call: count -1 means up to the NUL; any other
// negative count, or a null text with characters, is refused.
std::optional<std::string_view> TextOf(LPCSTR text, int count, bool allowNulTerminated)
{
    if (count == -1 && allowNulTerminated)
        return text ? std::optional(std::string_view(text)) : std::nullopt;
    if (count < 0 || (count > 0 && !text))
        return std::nullopt;
    return std::string_view(text ? text : "", std::size_t(count));
}

// Target coordinates of a logical rectangle, or nothing when an edge lies
// beyond kCoordinateLimit, where no pixel of any bitmap can be.
std::optional<gfx::Rect> ToRect(const RECT& rect, gfx::Point origin)
{
    const auto inRange = [](std::int64_t value) { return value >= -kCoordinateLimit && value <= kCoordinateLimit; };
    const std::int64_t left = std::int64_t(rect.left) + origin.X;
    const std::int64_t top = std::int64_t(rect.top) + origin.Y;
    const std::int64_t right = std::int64_t(rect.right) + origin.X;
    const std::int64_t bottom = std::int64_t(rect.bottom) + origin.Y;
    if (!inRange(left) || !inRange(top) || !inRange(right) || !inRange(bottom))
        return std::nullopt;
    return gfx::Rect::FromEdges(int(left), int(top), int(right), int(bottom));
}

// Draws through a DC as the DC's state says: origin, clip, text colour, and
// the background colour in opaque mode. Tells the DC what was written.
int DrawThroughDC(
    DeviceContext& dc, const gfx::Font& font, std::string_view text, gfx::Rect layout, std::uint32_t format)
{
    std::optional<gfx::Color> background;
    if (dc.BackgroundMode == OPAQUE)
        background = ColorOf(dc.BackgroundColor);
    gfx::Bitmap nothing;
    gfx::Bitmap& target = dc.Target ? *dc.Target : nothing;
    gfx::Rect written;
    const int height
        = gfx::DrawText(target, dc.Clip, font, text, layout, format, ColorOf(dc.TextColor), background, &written);
    if (!written.IsEmpty() && dc.Drawn)
        dc.Drawn(written);
    return height;
}

} // namespace

std::shared_ptr<const gfx::Font> LookupFont(HFONT font)
{
    FontTable& table = Fonts();
    const std::lock_guard lock(table.Mutex);
    const FontObject* object = FindFont(table, font);
    return object ? object->Font : nullptr;
}

std::shared_ptr<const gfx::Font> FontOfDC(const DeviceContext& dc)
{
    return LookupFont(dc.Font ? dc.Font : StockFont(DEFAULT_GUI_FONT));
}

int GetFontObject(HFONT font, int size, void* buffer)
{
    FontTable& table = Fonts();
    const std::lock_guard lock(table.Mutex);
    const FontObject* object = FindFont(table, font);
    if (!object)
        return 0;
    if (!buffer)
        return int(sizeof(LOGFONTA));
    if (size < int(sizeof(LOGFONTA)))
        return 0;
    std::memcpy(buffer, &object->LogFont, sizeof(LOGFONTA));
    return int(sizeof(LOGFONTA));
}

HFONT StockFont(int index)
{
    const std::optional<LOGFONTA> definition = StockDefinition(index);
    if (!definition)
        return nullptr;
    FontTable& table = Fonts();
    {
        const std::lock_guard lock(table.Mutex);
        if (HFONT made = table.Stock[std::size_t(index)])
            return made;
    }
    HFONT made = CreateFont(*definition, true);
    const std::lock_guard lock(table.Mutex);
    // Two threads may both have made it; the first one stored wins and the
    // other's object goes back.
    if (HFONT earlier = table.Stock[std::size_t(index)]) {
        table.Objects.Remove(made);
        return earlier;
    }
    table.Stock[std::size_t(index)] = made;
    return made;
}

bool DeleteFontObject(HFONT font)
{
    FontTable& table = Fonts();
    const std::lock_guard lock(table.Mutex);
    const FontObject* object = FindFont(table, font);
    if (!object)
        return false;
    if (object->Stock)
        return true; // stock objects outlive every attempt to delete them
    table.Objects.Remove(font);
    return true;
}

bool IsFontObject(HFONT font)
{
    return LookupFont(font) != nullptr;
}

} // namespace win32

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    return win32::CreateFont(*font, false);
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    win32::DeviceContext* context = win32::LookupDC(dc);
    const std::optional<std::string_view> characters = win32::TextOf(text, count, true);
    if (!context || !characters || !rect || (format & ~win32::kDrawTextFlags))
        return 0;
    const std::shared_ptr<const gfx::Font> font = win32::FontOfDC(*context);
    if (!font || characters->empty())
        return 0;

    const std::uint32_t layoutFormat = format & win32::kLayoutFlags;
    if (format & DT_CALCRECT) {
        const gfx::Size size = gfx::MeasureText(*font, *characters, layoutFormat);
        const std::int64_t right = std::int64_t(rect->left) + size.Width;
        const std::int64_t bottom = std::int64_t(rect->top) + size.Height;
        if (right > std::numeric_limits<LONG>::max() || bottom > std::numeric_limits<LONG>::max())
            return 0;
        rect->right = LONG(right);
        rect->bottom = LONG(bottom);
        return size.Height;
    }
    const std::optional<gfx::Rect> layout = win32::ToRect(*rect, context->Origin);
    if (!layout)
        return 0;
    return win32::DrawThroughDC(*context, *font, *characters, *layout, layoutFormat);
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    win32::DeviceContext* context = win32::LookupDC(dc);
    const std::optional<std::string_view> characters = win32::TextOf(text, count, false);
    if (!context || !characters)
        return FALSE;
    const std::shared_ptr<const gfx::Font> font = win32::FontOfDC(*context);
    if (!font)
        return FALSE;
    if (characters->empty())
        return TRUE;
    constexpr std::uint32_t format
        = gfx::text_format::SingleLine | gfx::text_format::NoPrefix | gfx::text_format::NoClip;
    const gfx::Size size = gfx::MeasureText(*font, *characters, format);
    const std::optional<gfx::Rect> layout = win32::ToRect(RECT { x, y, x, y }, context->Origin);
    if (!layout)
        return FALSE;
    win32::DrawThroughDC(*context, *font, *characters, { layout->X, layout->Y, size.Width, size.Height }, format);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    const win32::DeviceContext* context = win32::LookupDC(dc);
    const std::optional<std::string_view> characters = win32::TextOf(text, count, false);
    if (!context || !characters || !size)
        return FALSE;
    const std::shared_ptr<const gfx::Font> font = win32::FontOfDC(*context);
    if (!font)
        return FALSE;
    const gfx::Size measured
        = gfx::MeasureText(*font, *characters, gfx::text_format::SingleLine | gfx::text_format::NoPrefix);
    size->cx = measured.Width;
    size->cy = measured.Height;
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics)
{
    const win32::DeviceContext* context = win32::LookupDC(dc);
    if (!context || !metrics)
        return FALSE;
    const std::shared_ptr<const gfx::Font> font = win32::FontOfDC(*context);
    if (!font)
        return FALSE;
    const gfx::FontMetrics& m = font->Metrics();
    const gfx::FontSpec& spec = font->Spec();
    const bool fixedPitch = font->Advance('i') == font->Advance('W');
    *metrics = {};
    metrics->tmHeight = m.Height;
    metrics->tmAscent = m.Ascent;
    metrics->tmDescent = m.Descent;
    metrics->tmInternalLeading = m.InternalLeading;
    metrics->tmExternalLeading = m.ExternalLeading;
    metrics->tmAveCharWidth = m.AverageCharWidth;
    metrics->tmMaxCharWidth = m.MaxCharWidth;
    metrics->tmWeight = spec.Bold ? FW_BOLD : FW_NORMAL;
    metrics->tmOverhang = 0;
    metrics->tmDigitizedAspectX = win32::kPixelsPerInch;
    metrics->tmDigitizedAspectY = win32::kPixelsPerInch;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = spec.Italic ? 1 : 0;
    metrics->tmUnderlined = spec.Underline ? 1 : 0;
    metrics->tmStruckOut = spec.StrikeOut ? 1 : 0;
    // The bit named fixed pitch is set for variable-pitch fonts.
    metrics->tmPitchAndFamily
        = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (fixedPitch ? FF_MODERN : (TMPF_FIXED_PITCH | FF_DONTCARE)));
    metrics->tmCharSet = ANSI_CHARSET;
    return TRUE;
}
