#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"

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
    std::vector<gfx::Bitmap> Icons; // one image a size, smallest first
};

// One window. Bounds is the client area: in screen coordinates for a
// top-level window, in its parent's client coordinates for a child. Our
// windows have no non-client area of their own (the window manager draws the
// frames), so the window rectangle and the client area coincide. What is
// left to paint is kept by the painter, not here.
struct Window {
    Handle Self = Handle::None;
    const WindowClass* Class = nullptr;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    Handle Parent = Handle::None; // the parent of a child window
    Handle Owner = Handle::None; // the owner of a top-level window
    std::vector<Handle> Children; // bottom of the z-order first
    gfx::Rect Bounds;
    std::string Text;
    Procedure WindowProcedure = nullptr;
    std::intptr_t UserData = 0;
    std::uintptr_t Id = 0;
    std::uintptr_t Instance = 0;

    bool Destroying = false; // WM_DESTROY is on its way; the handle still works
    bool Created = false; // WM_NCCREATE said yes

    std::unique_ptr<TopLevelState> Top; // null for a child window

    bool IsTopLevel() const { return Top != nullptr; }
};

} // namespace wnd
