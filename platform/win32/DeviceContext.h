#pragma once

// Internal to platform/win32: what an HDC stands for. The GDI functions draw
// through it; GetDC and BeginPaint make one on a window's back buffer.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/win32/Types.h"

#include <functional>

namespace win32 {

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

    bool IsWindowDC = false;
    HWND Window = nullptr;

    int StretchMode = 1; // BLACKONWHITE
    int BackgroundMode = 2; // OPAQUE
    COLORREF TextColor = 0x000000;
    COLORREF BackgroundColor = 0xFFFFFF;

    HBITMAP Bitmap = nullptr; // selected into a memory DC
    HFONT Font = nullptr;     // null: the system font
    HBRUSH Brush = nullptr;
};

// The DC behind a handle, or null for a handle that is not (or no longer) one.
DeviceContext* LookupDC(HDC dc);
// Enters a DC into the table and hands out its handle.
HDC RegisterDC(DeviceContext dc);
// Removes a DC; later look-ups of the handle give null.
bool UnregisterDC(HDC dc);

} // namespace win32
