#include "platform/backend/x11/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace backend::x11;
    if (const auto settings = ParseXSettings({ data, size })) {
        // Whatever a property says, only sane values come through.
        if (settings->DotsPerInchTimes1024 && *settings->DotsPerInchTimes1024 <= 0)
            std::abort();
        if (settings->DoubleClickTime && *settings->DoubleClickTime <= 0)
            std::abort();
        if (settings->DoubleClickDistance && *settings->DoubleClickDistance < 0)
            std::abort();
    }
    if (const auto dpi = ParseXftDpi({ reinterpret_cast<const char*>(data), size }); dpi && !(*dpi > 0))
        std::abort();
    return 0;
}
