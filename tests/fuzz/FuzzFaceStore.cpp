// SPDX-License-Identifier: MIT

#include "platform/gfx/FaceStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Whatever is found where the store should be is either no store or one
    // that reads back unchanged once written again.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto content = gfx::ParseFaceStore(text)) {
        const auto again = gfx::FormatFaceStore(*content);
        if (!again || gfx::ParseFaceStore(*again) != content)
            std::abort();
    }
    return 0;
}
