// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace wnd {

// One image of a window's icon: its size, known at once, and its pixels,
// decoded the first time a desktop asks for that size. A program's icon
// comes at many sizes, of which a desktop at one density shows a few; the
// others cost nothing until the density asks for them. Copies share the
// decoded pixels.
class IconImage {
public:
    using Decoder = std::function<std::optional<gfx::Bitmap>()>;

    // An image already decoded.
    explicit IconImage(gfx::Bitmap pixels);
    // An image of that size that decode gives when it is first needed.
    IconImage(gfx::Size size, Decoder decode);

    gfx::Size Size() const { return FState->Size; }
    int Side() const { return std::max(FState->Size.Width, FState->Size.Height); }
    // The pixels, decoded on the first call; null when they cannot be
    // decoded or are not of the size the image was said to have (the
    // desktop then does without this size, as for any size an icon lacks).
    const gfx::Bitmap* Pixels() const;

private:
    struct State {
        gfx::Size Size;
        Decoder Decode;
        std::optional<gfx::Bitmap> Pixels;
        bool Tried = false;
    };
    std::shared_ptr<State> FState;
};

} // namespace wnd
