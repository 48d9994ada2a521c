// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/keys/KeyTable.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Pure conversions between the library's values and the X server's: key
// symbols, text, icons, window-manager hints, crossing filters, pixel formats
// and blending. Nothing here talks to a server, so all of it is tested
// without a display. Numbers that come from the X protocol are passed as
// plain integers, which keeps X headers out of this header.
namespace backend::x11 {

// ---- Keyboard -------------------------------------------------------------

struct KeyTranslation {
    std::uint16_t VirtualKey = 0; // 0: the key has no virtual-key code and is dropped
    unsigned Modifiers = 0; // backend::modifier bits
};

// Translates an unshifted key symbol (through the one table of
// platform/backend/keys) and the X modifier state of a key event. Shift+Tab
// may arrive as ISO_Left_Tab; it becomes Tab with Shift held.
KeyTranslation TranslateKey(std::uint32_t keysym, unsigned state);

// What assistive technology is told a key is: the text it types (UTF-8)
// when that is printable, otherwise its key symbol's name; the one
// description of platform/backend/keys, shared with every xkbcommon backend.
using keys::DescribeKey;
using keys::KeyText;

// backend::modifier bits from the X state field (Shift, Control, Mod1 = Alt).
unsigned ModifiersFromState(unsigned state);

// Whether a keypad key symbol stands for a digit, so NumLock decides between
// the number and the navigation meaning.
using keys::IsKeypadKeysym;

// ---- Crossing and focus filters -------------------------------------------

// Whether an EnterNotify or LeaveNotify with this detail means the pointer
// came onto or went off the window itself: a move into or out of a child
// window does not. Every mode counts: a leave caused by somebody grabbing
// the pointer still means our window no longer gets its motion, and the
// enter that ends the grab brings the pointer back.
bool IsPointerCrossing(int detail);
// FocusIn/FocusOut that change which top-level window is active; keyboard
// grabs (menus, Alt+Tab) and moves inside the window are not.
bool IsFocusChange(int mode, int detail);

// ---- Text -----------------------------------------------------------------

// The library's 8-bit text (Windows code page 1252) for the ISO 8859-1
// properties: bytes 0x80-0x9F have no Latin-1 meaning and become '?'. The
// text ends at the first NUL, as a C string would.
std::string Latin1FromCp1252(std::string_view text);
// The same text as UTF-8, every byte with its real character.
std::string Utf8FromCp1252(std::string_view text);

// ---- Window-manager hints -------------------------------------------------

// The five longs of _MOTIF_WM_HINTS: flags, functions, decorations,
// input mode, status. Moving and closing are always allowed.
std::array<long, 5> MotifHints(bool resizable, bool minimizable, bool maximizable);

// _NET_WM_ICON data: for each image, width, height, then one 0xAARRGGBB
// value per pixel in the low 32 bits of a long, rows top-down. Empty or
// absurdly large images are left out, and so are the largest ones while the
// whole would be more than maxLongs values (what one request can carry).
std::vector<long> IconProperty(std::span<const gfx::Bitmap> icons, std::size_t maxLongs);
inline constexpr int kMaxIconSide = 256;

// The room a window manager's frame takes around the client area.
struct FrameExtents {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    friend bool operator==(FrameExtents, FrameExtents) = default;
};

// The top-left corner of a frame holding a client area of the given size,
// centred on the screen; a frame larger than the screen keeps its title bar
// on the screen.
gfx::Point CenteredFrameOrigin(gfx::Size screen, gfx::Size client, FrameExtents extents);

// ---- Pixels ---------------------------------------------------------------

// How an X image stores one pixel.
struct PixelFormat {
    int BitsPerPixel = 32;
    std::uint32_t RedMask = 0xFF0000;
    std::uint32_t GreenMask = 0x00FF00;
    std::uint32_t BlueMask = 0x0000FF;
    bool MostSignificantByteFirst = false;

    // True when the bytes are B, G, R, X: the library's own layout, copied as is.
    bool IsBgrx() const;
    bool IsSupported() const;
    int BytesPerPixel() const { return BitsPerPixel / 8; }
};

// Writes pixels into one image row in the given format. The target must hold
// source.size() pixels; the alpha byte is kept only in the BGRX layout.
void WriteRow(std::span<const gfx::Color> source, std::span<std::uint8_t> target, const PixelFormat& format);
// Reads one image row back into opaque colours.
void ReadRow(std::span<const std::uint8_t> source, std::span<gfx::Color> target, const PixelFormat& format);

// The pixels of an overlay window: the part of content from origin on, shown
// opaque (its alpha bytes mean nothing), laid over target with one constant
// alpha by the same blend as every other constant-alpha blend of the system.
// Target holds what lies under the window: the screen when we blend
// ourselves, transparent black for a compositor, which then receives the
// premultiplied pixels it expects. Content smaller than the target leaves the
// rest as it was.
void ComposeOverlay(gfx::Bitmap& target, const gfx::Bitmap& content, gfx::Point origin, std::uint8_t alpha);
// The two steps of ComposeOverlay, for content that is kept and laid over
// many times: a copy of content with every alpha byte set, once, and the
// blend of such an opaque copy, each time.
void CopyOpaque(const gfx::Bitmap& content, gfx::Bitmap& opaque);
void BlendOpaque(gfx::Bitmap& target, const gfx::Bitmap& opaque, gfx::Point origin, std::uint8_t alpha);

} // namespace backend::x11
