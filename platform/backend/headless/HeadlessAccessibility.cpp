// SPDX-License-Identifier: MIT

// The headless backend's side of assistive technology: an in-memory tree
// that tests read, and requests injected as a screen reader would make them.

#include "platform/backend/headless/HeadlessBackend.h"

namespace backend {

void HeadlessBackend::StartAccessibility()
{
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibilityStarted;
    Queue(event);
}

void HeadlessBackend::StopAccessibility()
{
    FAccessible.Clear();
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibilityStopped;
    Queue(event);
}

void HeadlessBackend::UpdateAccessible(const AccessibleNode& node)
{
    FAccessible.Update(node);
}

void HeadlessBackend::RemoveAccessible(AccessibleId id)
{
    FAccessible.Remove(id);
}

bool HeadlessBackend::RequestAction(AccessibleId id, int action)
{
    if (!FAccessible.CanAct(id, action))
        return false;
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibleAction;
    event.Object = id;
    Queue(event);
    return true;
}

bool HeadlessBackend::RequestFocus(AccessibleId id)
{
    if (!FAccessible.CanFocus(id))
        return false;
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibleFocus;
    event.Object = id;
    Queue(event);
    return true;
}

} // namespace backend
