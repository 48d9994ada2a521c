// SPDX-License-Identifier: MIT

#pragma once

// Internal to platform/win32: what GDI handles stand for. Every GDI handle
// carries its kind in its top bits, a slot index and a generation, so a stale
// or foreign handle is recognised and refused instead of dereferenced.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/win32/Types.h"
#include "platform/window/HandleTable.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace win32 {

enum class GdiKind : unsigned {
    None = 0,
    Bitmap = 1,
    Brush = 2,
    Font = 3,
    DeviceContext = 4,
};

// GDI handles have the layout of every handle (platform/window/HandleTable.h),
// with their kind as the tag.
inline std::uintptr_t MakeGdiHandleValue(GdiKind kind, std::uint32_t index, std::uint32_t generation)
{
    return wnd::HandleBits::Make(std::uint8_t(kind), index, generation);
}
inline GdiKind GdiKindOf(const void* handle)
{
    return GdiKind(wnd::HandleBits::TagOf(std::uintptr_t(handle)));
}
inline std::uint32_t GdiIndexOf(const void* handle)
{
    return wnd::HandleBits::SlotOf(std::uintptr_t(handle));
}
inline std::uint32_t GdiGenerationOf(const void* handle)
{
    return wnd::HandleBits::GenerationOf(std::uintptr_t(handle));
}

// The objects of one GDI kind behind their handles.
template <typename T, GdiKind Kind> class GdiTable {
public:
    void* Add(std::unique_ptr<T> object) { return reinterpret_cast<void*>(FTable.Add(std::move(object))); }
    T* Find(const void* handle) const { return FTable.Find(std::uintptr_t(handle)); }
    std::unique_ptr<T> Remove(const void* handle) { return FTable.Remove(std::uintptr_t(handle)); }
    template <typename Visit> void ForEach(Visit visit) const { FTable.ForEach(visit); }

private:
    wnd::HandleTable<T, std::uint8_t(Kind)> FTable;
};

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
