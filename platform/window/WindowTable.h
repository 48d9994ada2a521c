// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/HandleTable.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace wnd {

enum class Relation { First, Last, Next, Previous, Owner, Child };

// The windows of a desktop and their classes: the records behind the
// handles, the links between parents and children, the z-order of the
// top-levels, and the questions that only read them (relations, geometry,
// hit tests). It sends no message and calls no backend.
class WindowTable {
public:
    WindowTable() = default;
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;

    // Classes. Names compare without regard to case, as on Windows.
    std::uint16_t RegisterClass(const WindowClass& windowClass);
    bool UnregisterClass(std::string_view name);
    const WindowClass* FindClass(std::string_view name) const;
    const WindowClass* FindClassByAtom(std::uint16_t atom) const;
    WindowClass* MutableClassOf(Handle window);

    // Takes a new window and links it in: a child above its siblings, a
    // top-level above the others of its band.
    Handle Add(std::unique_ptr<Window> window);
    // Unlinks the window from its parent and from the z-order and frees it.
    void Remove(Handle window);
    const Window* Find(Handle window) const;
    Window* Find(Handle window);
    // As Find, but records a failure when the handle names no window.
    const Window* Require(Handle window) const;
    Window* Require(Handle window);
    // Every live window, top-levels in z-order (bottom first) each followed by its children.
    std::vector<Handle> Windows() const;
    // The window and everything below it, each parent before its children.
    std::vector<Handle> Tree(Handle window) const;
    const std::vector<Handle>& TopLevels() const { return FTopLevels; }

    // Relations and z-order.
    Handle Parent(Handle window) const;
    Handle Root(Handle window) const;
    bool IsChild(Handle parent, Handle window) const;
    Handle Related(Handle window, Relation relation) const;
    void Reparent(Window& child, Handle parent);
    // Puts a window above its siblings (a top-level: above the others of its band).
    void Raise(Handle window);

    // Geometry and visibility.
    bool IsVisible(Handle window) const; // the window and all its ancestors
    bool IsEnabled(Handle window) const;
    bool AncestorsVisible(const Window& window) const;
    bool AncestorsEnabled(const Window& window) const;
    gfx::Point OriginInRoot(const Window& window) const;
    gfx::Rect RectInRoot(const Window& window) const;
    gfx::Rect VisibleRectInRoot(const Window& window) const;
    std::optional<gfx::Rect> ScreenRect(Handle window) const;
    std::optional<gfx::Point> ClientToScreen(Handle window, gfx::Point point) const;
    std::optional<gfx::Point> ScreenToClient(Handle window, gfx::Point point) const;
    // The deepest visible window of the top-level at a point of its client area.
    Handle HitTest(Handle topLevel, gfx::Point client) const;
    Handle WindowFromPoint(gfx::Point screen) const;

    // Backend windows, which only top-levels have.
    backend::NativeId NativeOf(Handle window) const;
    Handle WindowOfNative(backend::NativeId native) const;

private:
    void CollectPreOrder(Handle window, std::vector<Handle>& out) const;

    std::vector<std::unique_ptr<WindowClass>> FClasses;
    std::uint16_t FNextAtom = 0xC000;
    HandleTable<Window, kHandleTag> FWindows;
    std::vector<Handle> FTopLevels; // z-order, bottom first
};

} // namespace wnd
