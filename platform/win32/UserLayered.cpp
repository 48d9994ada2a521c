// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: layered windows.

#include "platform/win32/User.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/Icons.h"
#include "platform/win32/Platform.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using win32::RequireDesktop;
using win32::ToHandle;
using win32::ToHwnd;

// Gives a layered window new pixels, position and constant alpha in one call, or only moves it.
// After the window and the flags are checked there are two paths: without a source DC just
// SetBounds runs, and with one the chosen area of its bitmap is copied into a fresh bitmap and
// handed to UpdateLayered. The argument checks here all come before the desktop is changed. The
// destination DC and the colour key are not used.
BOOL UpdateLayeredWindow(HWND window, HDC, POINT* position, SIZE* size, HDC sourceDC, POINT* sourcePoint, COLORREF,
    BLENDFUNCTION* blend, DWORD flags)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return FALSE;
    wnd::Desktop* desktop = &target->Desktop;
    const wnd::Handle handle = target->Handle;
    const wnd::Window* record = &target->Record;
    if (flags & ULW_COLORKEY)
        return wnd::Fail(ERROR_NOT_SUPPORTED, "ULW_COLORKEY is not supported");
    if (flags & ~(ULW_ALPHA | ULW_OPAQUE))
        return wnd::Fail(ERROR_INVALID_FLAGS, "unknown UpdateLayeredWindow flags");
    // Stays fully opaque unless ULW_ALPHA is set; with ULW_OPAQUE or no flags the blend argument
    // is not even read.
    std::uint8_t alpha = 255;
    if (flags & ULW_ALPHA) {
        if (!blend)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "ULW_ALPHA needs a BLENDFUNCTION");
        if (blend->BlendOp != AC_SRC_OVER)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "only AC_SRC_OVER is a blend operation");
        if (blend->AlphaFormat != 0)
            return wnd::Fail(ERROR_NOT_SUPPORTED, "per-pixel alpha (AC_SRC_ALPHA) is not supported");
        alpha = blend->SourceConstantAlpha;
    }
    // A null position becomes an empty optional and not (0, 0), which would be a real place.
    const std::optional<gfx::Point> where
        = position ? std::optional<gfx::Point>(gfx::Point { position->x, position->y }) : std::nullopt;
    if (!sourceDC) {
        if (size)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "a new size needs a source DC");
        // Only a move: the content stays.
        if (!(record->ExStyle & WS_EX_LAYERED))
            return wnd::Fail(ERROR_INVALID_PARAMETER, "not a layered window");
        // SetBounds also serves windows that are not layered, which is why the style is tested
        // first.
        return desktop->SetBounds(handle, where, std::nullopt);
    }
    if (!size)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "a source DC needs a size");
    if (size->cx <= 0 || size->cy <= 0 || size->cx > gfx::Bitmap::kMaxDimension
        || size->cy > gfx::Bitmap::kMaxDimension)
        return wnd::Fail(ERROR_INVALID_PARAMETER,
            "layered window size " + std::to_string(size->cx) + " x " + std::to_string(size->cy) + " is out of range");
    const win32::DeviceContext* source = win32::LookupDC(sourceDC);
    // A DC can be without a bitmap: the screen DC from GetDC(nullptr) is, and so is a window DC
    // whose window has gone.
    if (!source || !source->Target)
        return wnd::Fail(ERROR_INVALID_HANDLE, "the source is not a DC with a bitmap");
    // The source point counts from the DC's origin: (5, 5) on a DC with origin (10, 20) reads from
    // bitmap pixel (15, 25). A null point means (0, 0).
    const gfx::Point from { (sourcePoint ? int(sourcePoint->x) : 0) + source->Origin.X,
        (sourcePoint ? int(sourcePoint->y) : 0) + source->Origin.Y };
    const gfx::Rect area { from.X, from.Y, int(size->cx), int(size->cy) };
    // The area must lie wholly inside and is not trimmed: 10 columns from x = 95 of a bitmap 100
    // wide intersect to 5, so the call fails. The row copy below relies on this for its ranges.
    if (gfx::Intersect(area, source->Target->Bounds()) != area)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "the source area lies outside the source bitmap");
    gfx::Bitmap content(area.Width, area.Height);
    for (int y = 0; y < area.Height; ++y) {
        const auto row = source->Target->Row(area.Y + y).subspan(std::size_t(area.X), std::size_t(area.Width));
        std::copy(row.begin(), row.end(), content.Row(y).begin());
    }
    return desktop->UpdateLayered(handle, where, content, alpha);
}
