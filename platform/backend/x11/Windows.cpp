// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Windows.h"

namespace backend::x11 {

// Ids count up from 1 and are not reused after Remove, so a stale id finds nothing rather than a
// newer window.
NativeId WindowTable::Add(std::unique_ptr<FrameRecord> frame)
{
    frame->Id = FNextId++;
    // The plain pointer is taken before the move below empties frame; the record stays put on the
    // heap when the vectors grow.
    FEntries.push_back({ frame->Handle, frame->Id, frame.get(), nullptr });
    FFrames.push_back(std::move(frame));
    return FEntries.back().Id;
}

NativeId WindowTable::Add(std::unique_ptr<OverlayRecord> overlay)
{
    overlay->Id = FNextId++;
    FEntries.push_back({ overlay->Handle, overlay->Id, nullptr, overlay.get() });
    FOverlays.push_back(std::move(overlay));
    return FEntries.back().Id;
}

void WindowTable::Remove(NativeId id)
{
    const auto entry = std::find_if(FEntries.begin(), FEntries.end(), [id](const Entry& e) { return e.Id == id; });
    if (entry == FEntries.end())
        return;
    // Kept because the erase invalidates entry; from here on the address is only compared, never
    // followed.
    const void* record = entry->Frame ? static_cast<const void*>(entry->Frame) : entry->Overlay;
    FEntries.erase(entry);
    FLast = 0;
    std::erase_if(FFrames, [record](const auto& frame) { return frame.get() == record; });
    std::erase_if(FOverlays, [record](const auto& overlay) { return overlay.get() == record; });
}

const WindowTable::Entry* WindowTable::Find(NativeId id) const
{
    for (const Entry& entry : FEntries) {
        if (entry.Id == id)
            return &entry;
    }
    return nullptr;
}

// Null for an unknown id and for an overlay's id alike.
FrameRecord* WindowTable::Frame(NativeId id) const
{
    const Entry* entry = Find(id);
    return entry ? entry->Frame : nullptr;
}

OverlayRecord* WindowTable::Overlay(NativeId id) const
{
    const Entry* entry = Find(id);
    return entry ? entry->Overlay : nullptr;
}

gfx::Rect PresentedOnScreen(const FrameRecord& frame)
{
    if (!frame.Alive || !frame.Mapped || frame.Minimized || !frame.Image)
        return {};
    // With Bounds 800x600 at (10, 20) and 640x480 presented, this gives 640x480 at (10, 20); after
    // a shrink, Bounds cuts off the excess.
    return gfx::Intersect(
        frame.Bounds, { frame.Bounds.X, frame.Bounds.Y, frame.Presented.Width, frame.Presented.Height });
}

} // namespace backend::x11
