// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Accessibility.h"
#include "platform/window/Accessible.h"
#include "platform/window/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wnd {

class Desktop;

// Keeps the backend's accessible tree in step with the windows while
// assistive technology listens. Each window that a user can perceive (the
// ordinary top-levels and everything inside them, not the overlays) is one
// object. What a window says about itself (msg::GetObject) is asked again
// only when the window said it changed (Note), when it is new, or when its
// text or styles changed; what the window layer knows itself (place,
// visibility, focus, activation) is looked at every time. Only objects that
// differ from what the backend last heard are sent.
class AccessiblePublisher {
public:
    explicit AccessiblePublisher(Desktop& desktop);
    AccessiblePublisher(const AccessiblePublisher&) = delete;
    AccessiblePublisher& operator=(const AccessiblePublisher&) = delete;

    void Note(Handle window);
    // A window leaves the table: a change it noted is dropped with it. Its
    // object leaves the backend's tree at the next Publish, together with
    // everything else that went, so that a removed parent takes its
    // children along in one step.
    void WindowDestroyed(Handle window);
    // Brings the backend up to date: objects of windows that are gone leave
    // the tree, new and changed ones are described, parents first; an object
    // that takes the focus comes last, so that the one losing it speaks first.
    void Publish();
    // Requests from assistive technology, for an object the backend holds.
    void Act(backend::AccessibleId object);
    void Focus(backend::AccessibleId object);

private:
    struct Published {
        Handle Window = Handle::None;
        AccessibleDescription Description;
        std::string Text;
        std::uint32_t Style = 0;
        backend::AccessibleNode Node;
    };

    bool Includes(Handle window) const;
    Published* Entry(Handle window);
    std::vector<Handle> ReadingOrder(const std::vector<Handle>& windows);
    backend::AccessibleNode Describe(Handle window, const AccessibleDescription& description) const;
    AccessibleDescription Ask(Handle window) const;

    Desktop& FDesktop;
    std::vector<Published> FPublished;
    std::vector<Handle> FNoted;
};

} // namespace wnd
