// SPDX-License-Identifier: MIT

#include "platform/win32/Gdi.h"

#include "platform/gfx/Kernels.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/TextInternal.h"
#include "platform/win32/User.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

using win32::BitmapObject;
using win32::BrushObject;
using win32::DeviceContext;
using win32::GdiKind;

namespace {

// Implements the GDI calls on top of the software kernels in gfx. A call turns its handles into
// table objects and returns its failure value if a handle it needs is stale or of the wrong kind.
// The drawing calls then shift logical coordinates by the DC's Origin, run a kernel limited to the
// target's Clip, and pass the rectangle the kernel reports to the DC's Drawn callback.
// SelectObject and DeleteObject share the SelectedInto mark of a bitmap, which keeps a bitmap in
// use from being freed. Brushes and fonts carry no such mark, so the live DCs are searched for
// them instead.
constexpr int kBitsPerPixel = 32;
constexpr std::int64_t kFarEdge = std::int64_t(1) << 30;

// A COLORREF keeps red in its lowest byte, so RGB(255, 0, 0) is 0x000000FF. The channels are taken
// apart and packed again because a gfx::Color must not be assumed to have that order.
gfx::Color ToPixel(COLORREF color)
{
    return gfx::MakeColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The reverse of ToPixel. Alpha is dropped, as a COLORREF has no place for it.
COLORREF ToColorRef(gfx::Color pixel)
{
    return RGB(gfx::RedOf(pixel), gfx::GreenOf(pixel), gfx::BlueOf(pixel));
}

// A logical rectangle moved to target coordinates; nothing when an edge
// would leave the range the kernels accept.
std::optional<gfx::Rect> ToTarget(const DeviceContext& dc, int x, int y, int width, int height)
{
    // The sum is formed in 64 bits because x may be any int: 2147483647 with an Origin.X of 10
    // gives 2147483657, which an int cannot hold. The range check must come before the casts back
    // to int.
    const std::int64_t left = std::int64_t(x) + dc.Origin.X;
    const std::int64_t top = std::int64_t(y) + dc.Origin.Y;
    const auto inRange = [](std::int64_t v) { return v >= -gfx::kCoordinateLimit && v <= gfx::kCoordinateLimit; };
    if (!inRange(left) || !inRange(top) || !inRange(width) || !inRange(height))
        return std::nullopt;
    return gfx::Rect { int(left), int(top), width, height };
}

// Tells the DC's owner what was written. The callback is copied first: it
// may release the very DC that calls it.
void ReportDrawn(const DeviceContext& dc, gfx::Rect written)
{
    // An empty rectangle means that clipping left nothing to draw, so the owner is not called.
    if (written.IsEmpty() || !dc.Drawn)
        return;
    // After this call the DC may be gone. Callers therefore report last and do not touch the DC
    // again.
    const std::function<void(gfx::Rect)> drawn = dc.Drawn;
    drawn(written);
}

// The two DCs of a copy, when both are live and have pixels.
struct BlitPair {
    DeviceContext* Target = nullptr;
    DeviceContext* Source = nullptr;
};

// Both handles may name the same DC, in which case Target and Source are the same pointer and the
// kernel reads and writes one bitmap. The pointers are borrowed from the table and hold only while
// the DCs stay registered.
std::optional<BlitPair> LookupPair(HDC target, HDC source)
{
    DeviceContext* to = win32::LookupDC(target);
    DeviceContext* from = win32::LookupDC(source);
    if (to == nullptr || from == nullptr || to->Target == nullptr || from->Target == nullptr)
        return std::nullopt;
    return BlitPair { to, from };
}

// Only the upper limit is checked here. Callers must have ruled out zero and negative sizes
// already.
HBITMAP NewBitmap(int width, int height)
{
    if (width > gfx::Bitmap::kMaxDimension || height > gfx::Bitmap::kMaxDimension)
        return nullptr;
    try {
        // Registration happens inside the try as well, since entering the object into the table
        // also allocates memory.
        return win32::RegisterBitmap(gfx::Bitmap(width, height), false);
    } catch (const std::exception&) {
        return nullptr; // out of memory: Windows reports it as a null handle
    }
}

} // namespace

HDC CreateCompatibleDC(HDC dc)
{
    // A null dc is a valid request, so only a handle that is given but not live is refused.
    if (dc != nullptr && win32::LookupDC(dc) == nullptr)
        return nullptr;
    // The new DC shares the stock bitmap with other DCs. Its SelectedInto stays null, because one
    // mark could not name several owners.
    const HBITMAP bitmap = win32::DefaultBitmap();
    DeviceContext context;
    context.Memory = true;
    context.Bitmap = bitmap;
    context.Target = win32::LookupBitmap(bitmap);
    context.Clip = context.Target->Bounds();
    context.Brush = win32::StockBrush(WHITE_BRUSH);
    return win32::RegisterDC(std::move(context));
}

BOOL DeleteDC(HDC dc)
{
    // A window's DC is refused here because its Memory flag is false. A bitmap still selected into
    // the DC is not deleted with it: UnregisterDC only clears the mark, and the caller goes on
    // owning the bitmap.
    const DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr || !context->Memory)
        return FALSE;
    return win32::UnregisterDC(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr)
        return nullptr;
    switch (win32::GdiKindOf(object)) {
    case GdiKind::Bitmap: {
        const auto bitmap = HBITMAP(object);
        BitmapObject* selected = win32::LookupBitmapObject(bitmap);
        if (selected == nullptr || !context->Memory)
            return nullptr;
        // This must come before the SelectedInto test below, which would otherwise refuse a bitmap
        // that already sits in this very DC.
        if (context->Bitmap == bitmap)
            return object;
        if (!selected->Stock && selected->SelectedInto != nullptr)
            return nullptr; // a bitmap sits in one DC at a time
        const HBITMAP previous = context->Bitmap;
        // The old bitmap is released only after all checks have passed, so a refused selection
        // leaves the DC as it was. Once its mark is cleared, DeleteObject accepts it and another
        // DC may take it.
        if (BitmapObject* old = win32::LookupBitmapObject(previous); old != nullptr && !old->Stock)
            old->SelectedInto = nullptr;
        if (!selected->Stock)
            selected->SelectedInto = dc;
        context->Bitmap = bitmap;
        // Target points into the BitmapObject itself, so that object must live as long as it is
        // selected. Origin and Clip described the old bitmap and are reset with it: going from 1 x
        // 1 to 200 x 100 without a new Clip would leave only one pixel drawable.
        context->Target = &selected->Pixels;
        context->Origin = {};
        context->Clip = selected->Pixels.Bounds();
        return HGDIOBJ(previous);
    }
    case GdiKind::Brush: {
        const auto brush = HBRUSH(object);
        if (win32::LookupBrush(brush) == nullptr)
            return nullptr;
        // A brush may be selected into many DCs at once, so nothing is recorded in the brush.
        const HBRUSH previous = context->Brush;
        context->Brush = brush;
        return HGDIOBJ(previous);
    }
    case GdiKind::Font: {
        const auto font = HFONT(object);
        if (!win32::IsFontObject(font))
            return nullptr;
        // A DC that still has its default font answers null here.
        const HFONT previous = context->Font;
        context->Font = font;
        return HGDIOBJ(previous);
    }
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    switch (win32::GdiKindOf(object)) {
    case GdiKind::Bitmap: {
        const auto bitmap = HBITMAP(object);
        const BitmapObject* found = win32::LookupBitmapObject(bitmap);
        if (found == nullptr)
            return FALSE;
        // Stock objects answer TRUE but stay, so code that deletes whatever it was given, such as
        // the stock bitmap from a zero-size CreateBitmap, does no harm.
        if (found->Stock)
            return TRUE;
        // The caller has to select another bitmap into that DC, or delete the DC, before this
        // succeeds.
        if (found->SelectedInto != nullptr)
            return FALSE;
        return win32::UnregisterBitmap(bitmap) ? TRUE : FALSE;
    }
    case GdiKind::Brush: {
        const auto brush = HBRUSH(object);
        const BrushObject* found = win32::LookupBrush(brush);
        if (found == nullptr)
            return FALSE;
        if (found->Stock)
            return TRUE;
        // Many DCs may hold the same brush, so all live DCs are searched. The cost grows with
        // their number.
        if (win32::IsSelectedIntoAnyDC(object))
            return FALSE;
        return win32::UnregisterBrush(brush) ? TRUE : FALSE;
    }
    case GdiKind::Font: {
        const auto font = HFONT(object);
        if (!win32::IsFontObject(font) || win32::IsSelectedIntoAnyDC(object))
            return FALSE;
        return win32::DeleteFontObject(font) ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

HGDIOBJ GetStockObject(int object)
{
    // Brushes are asked first. NULL_BRUSH also has a real handle, so a null result means the index
    // is no brush index and can only be a font's.
    if (HBRUSH brush = win32::StockBrush(object))
        return HGDIOBJ(brush);
    return HGDIOBJ(win32::StockFont(object));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, LPVOID section, DWORD offset)
{
    // Cleared before any check, so that each failure below leaves the caller with a null pointer
    // instead of an old one.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0)
        return nullptr;
    if (dc != nullptr && win32::LookupDC(dc) == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A larger biSize is accepted, which lets longer headers that begin with the same fields
    // through. Only those common fields are read.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != kBitsPerPixel
        || header.biCompression != BI_RGB)
        return nullptr;
    // Only top-down sections: their rows lie in memory exactly as a
    // gfx::Bitmap holds them.
    if (header.biWidth <= 0 || header.biHeight >= 0 || header.biHeight < -gfx::Bitmap::kMaxDimension)
        return nullptr;
    // biHeight is negative here, so -480 becomes a height of 480. The lower bound tested above
    // keeps the negation from overflowing, and NewBitmap checks the width against the limit.
    const HBITMAP handle = NewBitmap(header.biWidth, -header.biHeight);
    if (handle == nullptr)
        return nullptr;
    BitmapObject* object = win32::LookupBitmapObject(handle);
    // The mark makes GetObjectA give out the pixel pointer later. The pointer stored in *bits
    // belongs to the bitmap and ends with it.
    object->DibSection = true;
    if (bits != nullptr)
        *bits = object->Pixels.Data();
    return handle;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (width < 0 || height < 0)
        return nullptr;
    // A zero size is answered before planes and bitCount are looked at, so it succeeds with any
    // depth. The handle is the shared stock bitmap, not a new one.
    if (width == 0 || height == 0)
        return win32::DefaultBitmap();
    if (planes != 1 || bitCount != kBitsPerPixel)
        return nullptr;
    const HBITMAP handle = NewBitmap(width, height);
    if (handle != nullptr && bits != nullptr) {
        gfx::Bitmap& pixels = *win32::LookupBitmap(handle);
        // The caller's buffer must hold at least ByteSize() bytes, laid out row by row as the
        // bitmap keeps them; its size cannot be checked here.
        std::memcpy(pixels.Data(), bits, pixels.ByteSize());
    }
    return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (win32::LookupDC(dc) == nullptr || width < 0 || height < 0)
        return nullptr;
    if (width == 0 || height == 0)
        return win32::DefaultBitmap();
    // Always 32 bits, whatever the DC holds: there is no other depth here.
    return NewBitmap(width, height);
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    // Only bitmaps are described: a brush, font or DC handle finds nothing in the bitmap table and
    // gives 0.
    const BitmapObject* bitmap = win32::LookupBitmapObject(HBITMAP(object));
    if (bitmap == nullptr)
        return 0;
    if (buffer == nullptr)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP)))
        return 0;
    BITMAP info {};
    info.bmWidth = bitmap->Pixels.Width();
    info.bmHeight = bitmap->Pixels.Height();
    // Stride counts pixels and bmWidthBytes counts bytes: a stride of 100 gives 400.
    info.bmWidthBytes = bitmap->Pixels.Stride() * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = kBitsPerPixel;
    // Only a DIB section shows its pixels. The const is cast away because bmBits is a plain
    // pointer through which callers may write.
    info.bmBits = bitmap->DibSection ? const_cast<gfx::Color*>(bitmap->Pixels.Data()) : nullptr;
    std::memcpy(buffer, &info, sizeof info);
    return int(sizeof(BITMAP));
}

int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    // Valid modes start at 1, so a returned 0 can only mean failure.
    const int previous = context->StretchMode;
    context->StretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    const DeviceContext* context = win32::LookupDC(dc);
    return context != nullptr ? context->StretchMode : 0;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = context->BackgroundMode;
    context->BackgroundMode = mode;
    return previous;
}

int GetBkMode(HDC dc)
{
    const DeviceContext* context = win32::LookupDC(dc);
    return context != nullptr ? context->BackgroundMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr)
        return CLR_INVALID;
    const COLORREF previous = context->BackgroundColor;
    context->BackgroundColor = color;
    return previous;
}

COLORREF GetBkColor(HDC dc)
{
    const DeviceContext* context = win32::LookupDC(dc);
    return context != nullptr ? context->BackgroundColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr)
        return CLR_INVALID;
    const COLORREF previous = context->TextColor;
    context->TextColor = color;
    return previous;
}

COLORREF GetTextColor(HDC dc)
{
    const DeviceContext* context = win32::LookupDC(dc);
    return context != nullptr ? context->TextColor : CLR_INVALID;
}

int GetDeviceCaps(HDC dc, int index)
{
    // The handle is checked before the index, so a dead DC gives 0 even for indices with a fixed
    // answer.
    if (win32::LookupDC(dc) == nullptr)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // Every device context here draws for the one screen.
        return int(GetDpiForSystem());
    case BITSPIXEL:
        return kBitsPerPixel;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, DWORD rop)
{
    const std::optional<BlitPair> pair = LookupPair(target, source);
    if (!pair || rop != SRCCOPY || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0)
        return FALSE;
    const std::optional<gfx::Rect> to = ToTarget(*pair->Target, x, y, width, height);
    // The source rectangle is moved by the source DC's own Origin. The source's Clip plays no
    // part; only the target's limits the copy.
    const std::optional<gfx::Rect> from = ToTarget(*pair->Source, sourceX, sourceY, sourceWidth, sourceHeight);
    if (!to || !from)
        return FALSE;
    // The target's mode decides, not the source's. A new DC starts with BLACKONWHITE and so picks
    // pixels until HALFTONE is set.
    const auto filter
        = pair->Target->StretchMode == HALFTONE ? gfx::StretchFilter::Halftone : gfx::StretchFilter::Nearest;
    const gfx::Rect written
        = gfx::Stretch(*pair->Target->Target, *to, *pair->Source->Target, *from, pair->Target->Clip, filter);
    ReportDrawn(*pair->Target, written);
    // A copy that is clipped away entirely still succeeds; it is merely not reported.
    return TRUE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    return StretchBlt(target, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL GdiAlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, BLENDFUNCTION blend)
{
    const std::optional<BlitPair> pair = LookupPair(target, source);
    if (!pair || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0)
        return FALSE;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0
        || (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA))
        return FALSE;
    const std::optional<gfx::Rect> to = ToTarget(*pair->Target, x, y, width, height);
    const std::optional<gfx::Rect> from = ToTarget(*pair->Source, sourceX, sourceY, sourceWidth, sourceHeight);
    if (!to || !from)
        return FALSE;
    const gfx::Bitmap& pixels = *pair->Source->Target;
    // Unlike StretchBlt, a source that sticks out is refused rather than handed to the kernel. In
    // a bitmap 100 pixels wide, X 90 with width 20 ends at 110 and fails, while width 10 ends at
    // 100 and passes.
    if (from->X < 0 || from->Y < 0 || from->Right() > pixels.Width() || from->Bottom() > pixels.Height())
        return FALSE;
    // Without AC_SRC_ALPHA the source's alpha bytes are ignored and only the constant alpha
    // counts. With it, the colours must already be multiplied by their alpha.
    const auto format = blend.AlphaFormat == AC_SRC_ALPHA ? gfx::SourceAlpha::Premultiplied : gfx::SourceAlpha::Ignored;
    const gfx::Rect written = gfx::AlphaBlend(*pair->Target->Target, *to, pixels, *from, blend.SourceConstantAlpha,
        format, pair->Target->Clip, gfx::StretchFilter::Nearest);
    ReportDrawn(*pair->Target, written);
    return TRUE;
}

BOOL AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, BLENDFUNCTION blend)
{
    return GdiAlphaBlend(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    // The mask drops the top byte, so 0x020000FF is stored as 0x000000FF. The two flags make the
    // brush neither hollow nor stock, so it paints and can be deleted.
    return win32::RegisterBrush(BrushObject { color & 0x00FFFFFF, false, false });
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    const DeviceContext* context = win32::LookupDC(dc);
    const BrushObject* paint = win32::LookupBrush(brush);
    if (context == nullptr || rect == nullptr || paint == nullptr || context->Target == nullptr)
        return 0;
    // A hollow brush succeeds without touching a pixel, so the owner is not told of any drawing.
    if (paint->Hollow)
        return 1;
    // Edges far outside any bitmap are pulled in; that changes nothing visible.
    const auto edge = [](std::int64_t value, int origin) {
        return int(std::clamp<std::int64_t>(value + origin, -kFarEdge, kFarEdge));
    };
    const gfx::Rect area = gfx::Rect::FromEdges(edge(rect->left, context->Origin.X), edge(rect->top, context->Origin.Y),
        edge(rect->right, context->Origin.X), edge(rect->bottom, context->Origin.Y));
    const gfx::Rect written = gfx::FillRect(*context->Target, area, ToPixel(paint->Color), context->Clip);
    ReportDrawn(*context, written);
    return 1;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    const DeviceContext* context = win32::LookupDC(dc);
    if (context == nullptr || context->Target == nullptr)
        return CLR_INVALID;
    const std::int64_t targetX = std::int64_t(x) + context->Origin.X;
    const std::int64_t targetY = std::int64_t(y) + context->Origin.Y;
    // The Clip of a window's DC is set by whoever made it and need not lie inside the bitmap.
    // Cutting it with the bounds keeps Pixel from being asked for a point outside.
    const gfx::Rect visible = gfx::Intersect(context->Clip, context->Target->Bounds());
    if (targetX < visible.Left() || targetX >= visible.Right() || targetY < visible.Top()
        || targetY >= visible.Bottom())
        return CLR_INVALID;
    // The casts lose nothing, because both values have just been found inside the visible
    // rectangle.
    return ToColorRef(context->Target->Pixel(int(targetX), int(targetY)));
}
