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
inline GdiKind GdiKindOf(const void* handle) { return GdiKind((std::uintptr_t(handle) >> 56) & 0xFF); }
inline std::uint32_t GdiIndexOf(const void* handle) { return std::uint32_t(std::uintptr_t(handle) & 0xFFFFFFFF); }
inline std::uint32_t GdiGenerationOf(const void* handle) { return std::uint32_t((std::uintptr_t(handle) >> 32) & 0xFFFFFF); }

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

    int StretchMode = 1;    // BLACKONWHITE
    int BackgroundMode = 2; // OPAQUE
    COLORREF TextColor = 0x000000;
    COLORREF BackgroundColor = 0xFFFFFF;

    HBITMAP Bitmap = nullptr; // selected into a memory DC
    HFONT Font = nullptr;     // null: the default GUI font
    HBRUSH Brush = nullptr;
};

// The DC behind a handle, or null for a handle that is not (or no longer) one.
DeviceContext* LookupDC(HDC dc);
// Enters a DC into the table and hands out its handle.
HDC RegisterDC(DeviceContext dc);
// Removes a DC; later look-ups of the handle give null.
bool UnregisterDC(HDC dc);

// The pixels of a bitmap object, or null for a handle that is not one.
gfx::Bitmap* LookupBitmap(HBITMAP bitmap);

// Font objects live in the text part of the GDI; DeleteObject passes them on.
bool DeleteFontObject(HFONT font);
bool IsFontObject(HFONT font);

} // namespace win32
