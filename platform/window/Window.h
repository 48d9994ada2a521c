// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/IconImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wnd {

// A window procedure. The layer above may hand in procedures of its own
// signature, converted to this type; the desktop then calls them through the
// caller it was given, which converts them back.
using Procedure = std::intptr_t (*)(Handle, std::uint32_t, std::uintptr_t, std::intptr_t);

// A registered window class. Icon, cursor and background are values of the
// layer above (handles), kept and handed back but never looked into here.
struct WindowClass {
    std::string Name;
    std::uint32_t Style = 0;
    Procedure WindowProcedure = nullptr;
    std::uintptr_t Instance = 0;
    std::uintptr_t Icon = 0;
    std::uintptr_t SmallIcon = 0;
    std::uintptr_t Cursor = 0;
    std::uintptr_t Background = 0;
    std::string MenuName;
    std::uint16_t Atom = 0;
};

// What only a top-level window has: its backend window. Its pixels (a
// frame's back buffer, a layered window's content) are the painter's.
struct TopLevelState {
    backend::NativeId Native = backend::kNoWindow; // opened at the first showing
    bool ClosedOutside = false; // the backend window went away by itself
    bool Minimized = false;
    bool CenterOnOpen = false;
    bool NativeShown = false; // the backend shows the window
    std::vector<IconImage> Icons; // one image a size, smallest first
};

// One window. Bounds is the client area: in screen coordinates for a
// top-level window, in its parent's client coordinates for a child. Our
// windows have no non-client area of their own (the window manager draws the
// frames), so the window rectangle and the client area coincide. What is
// left to paint is kept by the painter, not here.
//
// Every pointer move reads the first fields of many windows (the hit test
// looks at each child's style and bounds; the message goes to the
// procedure, which finds its object in the user data), so those fields come
// first and the record starts on a memory line of its own: one line a
// window, where they were spread over three.
struct alignas(64) Window {
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    gfx::Rect Bounds;
    Handle Self = Handle::None;
    Handle Parent = Handle::None; // the parent of a child window
    std::unique_ptr<TopLevelState> Top; // null for a child window
    Procedure WindowProcedure = nullptr;
    std::intptr_t UserData = 0;
    std::vector<Handle> Children; // bottom of the z-order first
    const WindowClass* Class = nullptr;
    Handle Owner = Handle::None; // the owner of a top-level window
    std::string Text;
    std::uintptr_t Id = 0;
    std::uintptr_t Instance = 0;

    bool Destroying = false; // WM_DESTROY is on its way; the handle still works
    bool Created = false; // WM_NCCREATE said yes

    bool IsTopLevel() const { return Top != nullptr; }
};

} // namespace wnd
