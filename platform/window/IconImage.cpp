// SPDX-License-Identifier: MIT

#include "platform/window/IconImage.h"

#include <utility>

namespace wnd {

// Holds an icon image whose pixels are given at once or decoded by the first call to Pixels, in a
// state that all copies share.
IconImage::IconImage(gfx::Bitmap pixels)
    : FState(std::make_shared<State>())
{
    FState->Size = pixels.Dimensions();
    FState->Pixels = std::move(pixels);
    FState->Tried = true;
}

IconImage::IconImage(gfx::Size size, Decoder decode)
    : FState(std::make_shared<State>())
{
    FState->Size = size;
    FState->Decode = std::move(decode);
}

const gfx::Bitmap* IconImage::Pixels() const
{
    if (!FState->Tried) {
        // Set before decoding, so a decoder that fails is not run again.
        FState->Tried = true;
        if (FState->Decode) {
            std::optional<gfx::Bitmap> decoded = FState->Decode();
            if (decoded && decoded->Dimensions() == FState->Size)
                FState->Pixels = std::move(decoded);
        }
        // Its one use is over; this frees whatever it captured.
        FState->Decode = nullptr;
    }
    return FState->Pixels ? &*FState->Pixels : nullptr;
}

} // namespace wnd
