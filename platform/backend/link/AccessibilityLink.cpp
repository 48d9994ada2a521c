// SPDX-License-Identifier: MIT

#include "platform/backend/link/AccessibilityLink.h"

#include "platform/backend/atspi/Service.h"

#include <algorithm>

namespace backend {

// Connects an accessibility service to a backend's poll loop. Prepare runs before poll, starts the
// service once a frame has been presented, and shortens the wait; Serve runs after poll and lets
// the bridge work when it is due or its descriptor is ready. Without a bridge, updates are dropped
// and keys pass unfiltered.
AccessibilityLink::AccessibilityLink(std::string applicationName, Address address, Post post)
    : FApplicationName(std::move(applicationName))
    , FAddress(std::move(address))
    , FPost(std::move(post))
{
}

AccessibilityLink::~AccessibilityLink() = default;

void AccessibilityLink::Start()
{
    // Set even if no bridge results, so Prepare does not try again.
    FLooked = true;
    atspi::ServiceOptions options;
    options.ApplicationName = FApplicationName;
    if (FAddress)
        options.RootWindowAddress = FAddress();
    FAddress = nullptr;
    FBridge = atspi::StartService(options, FPost);
}

pollfd AccessibilityLink::Prepare(int& wait, bool framePresented)
{
    if (framePresented && !FLooked)
        Start();
    FDue = false;
    if (!FBridge)
        return { -1, 0, 0 };
    if (FProcessSoon) {
        wait = 0;
        FDue = true;
    } else if (const std::optional<Milliseconds> timeout = FBridge->Timeout()) {
        const int due = int(std::clamp<Milliseconds::rep>(timeout->count(), 0, 1 << 30));
        // A negative wait is endless, so a timeout replaces it. With a wait of 50 and a timeout of
        // 20, poll gets 20.
        if (wait < 0 || due <= wait) {
            wait = due;
            FDue = true;
        }
    }
    return { FBridge->Descriptor(), FBridge->Events(), 0 };
}

void AccessibilityLink::Serve(const pollfd& watched)
{
    if (FBridge && (FDue || watched.revents != 0)) {
        FDue = false;
        FProcessSoon = false;
        FBridge->Process();
    }
}

bool AccessibilityLink::FilterKey(const atspi::KeyStroke& key)
{
    if (!FBridge)
        return false;
    // Makes the next Prepare set the wait to 0, so Process follows promptly.
    FProcessSoon = true;
    return FBridge->FilterKey(key);
}

void AccessibilityLink::Update(const AccessibleNode& node)
{
    if (FBridge)
        FBridge->Update(node);
}

void AccessibilityLink::Remove(AccessibleId id)
{
    if (FBridge)
        FBridge->Remove(id);
}

} // namespace backend
