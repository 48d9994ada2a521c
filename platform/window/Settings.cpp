// SPDX-License-Identifier: MIT

#include "platform/window/Desktop.h"
#include "platform/window/Messages.h"

// The desktop's settings as the window system keeps them: the double-click
// limits and the news of a change for the program's windows.

namespace wnd {

namespace {

// Rounds value * multiplier / divisor to the nearest integer.
std::int32_t Scale(std::int64_t value, std::int64_t multiplier, std::int64_t divisor)
{
    const std::int64_t product = value * multiplier;
    return std::int32_t(product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor));
}

} // namespace

void Desktop::ApplySettings(const backend::DesktopSettings& settings, bool announce)
{
    backend::DesktopSettings taken = settings;
    // A backend passes on only what it could read as sane, but nothing here
    // may divide by a density of zero whatever a backend does.
    if (taken.DotsPerInch <= 0)
        taken.DotsPerInch = backend::DesktopSettings::kDefaultDotsPerInch;
    const backend::DesktopSettings previous = FSettings;
    FSettings = taken;
    SetDoubleClickTime(taken.DoubleClickTime.value_or(kDefaultDoubleClickTime));
    // The desktop gives how far apart two clicks may lie either way; the
    // rectangle is centred on the first click.
    SetDoubleClickSize(taken.DoubleClickDistance
            ? gfx::Size { 2 * *taken.DoubleClickDistance, 2 * *taken.DoubleClickDistance }
            : kDefaultDoubleClickSize);
    if (!announce || taken == previous)
        return;

    // Every top-level hears of it, pulse windows too, as on Windows; a window
    // that a handler destroys on the way is passed over.
    const std::vector<Handle> tops = FTable.TopLevels();
    if (taken.DotsPerInch != previous.DotsPerInch) {
        // The desktop draws window icons larger on a denser screen, so each
        // open window is given the sizes the new density asks for.
        for (Handle top : tops) {
            if (const Window* window = Find(top))
                ShowIcon(*window);
        }
        const std::uintptr_t dpi = std::uintptr_t(taken.DotsPerInch) & 0xFFFF;
        for (Handle top : tops) {
            const Window* window = Find(top);
            if (!window)
                continue;
            // The same window at the new density: its size scaled, its
            // centre where it was.
            const gfx::Rect now = window->Bounds;
            const int width = Scale(now.Width, taken.DotsPerInch, previous.DotsPerInch);
            const int height = Scale(now.Height, taken.DotsPerInch, previous.DotsPerInch);
            const std::int64_t centreX2 = 2 * std::int64_t(now.X) + now.Width;
            const std::int64_t centreY2 = 2 * std::int64_t(now.Y) + now.Height;
            DpiRect suggested;
            suggested.Left = std::int32_t((centreX2 - width) / 2);
            suggested.Top = std::int32_t((centreY2 - height) / 2);
            suggested.Right = suggested.Left + width;
            suggested.Bottom = suggested.Top + height;
            Send(top, msg::DpiChanged, dpi | (dpi << 16), reinterpret_cast<std::intptr_t>(&suggested));
        }
    }
    const std::uintptr_t which
        = taken.Animations != previous.Animations ? setting::ClientAreaAnimation : std::uintptr_t(0);
    for (Handle top : tops)
        if (Find(top))
            Post(top, msg::SettingChange, which, 0);
}

} // namespace wnd
