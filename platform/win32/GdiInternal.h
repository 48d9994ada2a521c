#pragma once

// Internal to platform/win32: what GDI handles stand for. Every GDI handle
// carries its kind in its top bits, a slot index and a generation, so a stale
// or foreign handle is recognised and refused instead of dereferenced.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <functional>

namespace win32 {

enum class GdiKind : unsigned {
    None = 0,
    Bitmap = 1,
    Brush = 2,
    Font = 3,
    DeviceContext = 4,
};

// Handle value: kind in bits 56..63, generation in bits 32..55, slot index in bits 0..31.
inline std::uintptr_t MakeGdiHandleValue(GdiKind kind, std::uint32_t index, std::uint32_t generation)
{
    return (std::uintptr_t(kind) << 56) | (std::uintptr_t(generation & 0xFFFFFF) << 32) | std::uintptr_t(index);
}
inline GdiKind GdiKindOf(const void* handle)
{
    return GdiKind((std::uintptr_t(handle) >> 56) & 0xFF);
}
inline std::uint32_t GdiIndexOf(const void* handle)
{
    return std::uint32_t(std::uintptr_t(handle) & 0xFFFFFFFF);
}
inline std::uint32_t GdiGenerationOf(const void* handle)
{
    return std::uint32_t((std::uintptr_t(handle) >> 32) & 0xFFFFFF);
}

struct DeviceContext {
    // Where drawing lands: the bitmap selected into a memory DC, or the back
    // buffer of a window's top-level. Null while nothing is selected.
    gfx::Bitmap* Target = nullptr;
    // Where the DC's logical (0, 0) lies in Target.
    gfx::Point Origin;
    // Target coordinates outside Clip are never written. For a memory DC it
    // is the whole selected bitmap.
    gfx::Rect Clip;
    // Told of every area written, in Target coordinates; a window DC uses it
    // to get the pixels to the screen before the message loop waits again.
    std::function<void(gfx::Rect)> Drawn;

    HWND Window = nullptr; // set for a DC on a window

    int StretchMode = 1; // BLACKONWHITE
    int BackgroundMode = 2; // OPAQUE
    COLORREF TextColor = 0x000000;
    COLORREF BackgroundColor = 0xFFFFFF;

    HBITMAP Bitmap = nullptr; // selected into a memory DC
    HFONT Font = nullptr; // null: the default GUI font
    HBRUSH Brush = nullptr;

    // A memory DC draws into the bitmap selected into it; only such a DC
    // takes bitmaps and can be deleted with DeleteDC.
    bool Memory = false;
};

// The DC behind a handle, or null for a handle that is not (or no longer) one.
DeviceContext* LookupDC(HDC dc);
// Enters a DC into the table and hands out its handle.
HDC RegisterDC(DeviceContext dc);
// Removes a DC; later look-ups of the handle give null.
bool UnregisterDC(HDC dc);

// A DC that draws onto target (a window's back buffer): logical (0, 0) lies
// at origin, nothing outside clip is written, and drawn hears of every area
// written. The white stock brush is selected. Give it back with UnregisterDC.
HDC CreateTargetDC(
    gfx::Bitmap* target, gfx::Point origin, gfx::Rect clip, std::function<void(gfx::Rect)> drawn, HWND window);

// The pixels of a bitmap object, or null for a handle that is not one.
gfx::Bitmap* LookupBitmap(HBITMAP bitmap);

struct BitmapObject {
    gfx::Bitmap Pixels;
    bool DibSection = false; // its caller holds a pointer to the pixels
    bool Stock = false; // never deleted; may sit in many DCs at once
    HDC SelectedInto = nullptr;
};

BitmapObject* LookupBitmapObject(HBITMAP bitmap);
HBITMAP RegisterBitmap(gfx::Bitmap pixels, bool dibSection);
bool UnregisterBitmap(HBITMAP bitmap);
// The 1 x 1 stock bitmap that a new memory DC holds.
HBITMAP DefaultBitmap();

struct BrushObject {
    COLORREF Color = 0;
    bool Hollow = false; // paints nothing
    bool Stock = false;
};

BrushObject* LookupBrush(HBRUSH brush);
HBRUSH RegisterBrush(BrushObject brush);
bool UnregisterBrush(HBRUSH brush);
// The stock brush of a GetStockObject index, or null for another index.
HBRUSH StockBrush(int index);

// Whether a bitmap, brush or font is selected into any live DC.
bool IsSelectedIntoAnyDC(HGDIOBJ object);

// Font objects live in the text part of the GDI; DeleteObject passes them on.
bool DeleteFontObject(HFONT font);
bool IsFontObject(HFONT font);

} // namespace win32
