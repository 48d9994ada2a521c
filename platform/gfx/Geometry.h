// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>

namespace gfx {

struct Point {
    int X = 0;
    int Y = 0;

    friend bool operator==(Point, Point) = default;
};

struct Size {
    int Width = 0;
    int Height = 0;

    friend bool operator==(Size, Size) = default;
};

// A rectangle by its top-left corner and size; Right() and Bottom() are excluded.
struct Rect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    static constexpr Rect FromEdges(int left, int top, int right, int bottom)
    {
        return { left, top, right - left, bottom - top };
    }

    constexpr int Left() const { return X; }
    constexpr int Top() const { return Y; }
    constexpr int Right() const { return X + Width; }
    constexpr int Bottom() const { return Y + Height; }
    constexpr bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    constexpr Point Origin() const { return { X, Y }; }
    constexpr bool Contains(Point p) const { return p.X >= X && p.Y >= Y && p.X < Right() && p.Y < Bottom(); }
    constexpr Rect Translated(int dx, int dy) const { return { X + dx, Y + dy, Width, Height }; }

    friend bool operator==(Rect, Rect) = default;
};

// The common part of two rectangles; empty rectangles come back as {0, 0, 0, 0}.
constexpr Rect Intersect(Rect a, Rect b)
{
    const int left = std::max(a.Left(), b.Left());
    const int top = std::max(a.Top(), b.Top());
    const int right = std::min(a.Right(), b.Right());
    const int bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top)
        return {};
    return Rect::FromEdges(left, top, right, bottom);
}

// The smallest rectangle holding both; an empty operand is ignored.
constexpr Rect Union(Rect a, Rect b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return Rect::FromEdges(std::min(a.Left(), b.Left()), std::min(a.Top(), b.Top()), std::max(a.Right(), b.Right()),
        std::max(a.Bottom(), b.Bottom()));
}

} // namespace gfx
