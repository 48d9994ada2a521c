// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"

#include <cstdint>

namespace wnd {

// One message: which window, which number, the two parameters, and when and
// where the pointer was when it was made.
struct Message {
    Handle Window = Handle::None;
    std::uint32_t Id = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::uint32_t Time = 0;
    gfx::Point Cursor;
    // For input: which of Shift, Control and Alt were down when it was made
    // (bits 1, 2, 4), so that the key state read while handling it is the
    // state of that moment, not of input still queued behind it.
    std::uint8_t Modifiers = 0;
    bool IsInput = false;
};

// Which messages a Peek or Get looks at: those of one window (or of every
// window, or only those of no window) with numbers in [First, Last] (0, 0:
// every number).
struct MessageFilter {
    enum class Scope { AnyWindow, OneWindow, NoWindow };
    Scope Of = Scope::AnyWindow;
    Handle Window = Handle::None;
    std::uint32_t First = 0;
    std::uint32_t Last = 0;

    bool Matches(Handle window, std::uint32_t id) const
    {
        if (Of == Scope::OneWindow && window != Window)
            return false;
        if (Of == Scope::NoWindow && window != Handle::None)
            return false;
        if (First == 0 && Last == 0)
            return true;
        return id >= First && id <= Last;
    }
};

enum class Removal { Keep, Remove };

} // namespace wnd
