// SPDX-License-Identifier: MIT

#include "platform/gfx/Bmp.h"
#include "platform/gfx/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gfx::Bitmap bitmap;
    try {
        bitmap = gfx::DecodeBmp({ data, size });
    } catch (const gfx::Error&) {
        return 0; // refused with a reason: what damaged input should get
    }
    // Whatever was read keeps every channel through a 32-bit file, and its
    // colours through a 24-bit one, which reads back opaque.
    if (!(gfx::DecodeBmp(gfx::EncodeBmp(bitmap, { 32, false })) == bitmap))
        std::abort();
    gfx::Bitmap opaque = bitmap;
    for (int y = 0; y < opaque.Height(); ++y) {
        for (gfx::Color& pixel : opaque.Row(y))
            pixel |= 0xFF000000;
    }
    if (!(gfx::DecodeBmp(gfx::EncodeBmp(bitmap, { 24, true })) == opaque))
        std::abort();
    return 0;
}
