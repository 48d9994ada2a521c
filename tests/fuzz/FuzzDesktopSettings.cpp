// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using namespace backend::x11;

// The input's bytes as 32-bit numbers, zero past its end.
class Words {
public:
    Words(const std::uint8_t* data, std::size_t size)
        : FData(data)
        , FSize(size)
    {
    }

    std::uint32_t Next()
    {
        std::uint8_t bytes[4] = {};
        if (FAt < FSize)
            std::memcpy(bytes, FData + FAt, std::min<std::size_t>(4, FSize - FAt));
        FAt += 4;
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
            | std::uint32_t(bytes[3]) << 24;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

// Whatever any client names as the owner and whatever event arrives, the
// settings code takes no window of ours and not the root for a manager, and
// claims no event but its own: one about the manager's window or the root.
void CheckOwnerRules(const std::uint8_t* data, std::size_t size)
{
    Words words(data, size);
    const std::uint32_t root = words.Next();
    const std::uint32_t idBase = words.Next();
    const std::uint32_t idMask = words.Next();
    const std::uint32_t owner = words.Next();
    const bool manager = IsManagerWindow(owner, root, idBase, idMask);
    if (manager && (owner == 0 || owner == root || (owner & ~idMask) == idBase))
        std::abort();

    SettingsWatch watch;
    watch.Root = root;
    watch.Manager = manager ? owner : 0;
    watch.SettingsAtom = words.Next();
    watch.SelectionAtom = words.Next();
    watch.ManagerAtom = words.Next();
    watch.ResourcesAtom = words.Next();
    SettingsEventFacts event;
    event.Type = SettingsEventFacts::Kind(words.Next() % 4);
    event.Window = words.Next();
    event.Atom = words.Next();
    event.Format = int(words.Next());
    event.Selection = words.Next();
    const bool onManager = watch.Manager != 0 && event.Window == watch.Manager;
    switch (ClassifySettingsEvent(watch, event)) {
    case SettingsEvent::NotOurs:
        break;
    case SettingsEvent::SettingsRewritten:
    case SettingsEvent::ManagerGone:
        if (!onManager)
            std::abort();
        break;
    case SettingsEvent::ManagerAnnounced:
    case SettingsEvent::ResourcesChanged:
        if (event.Window != root)
            std::abort();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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
    CheckOwnerRules(data, size);
    return 0;
}
