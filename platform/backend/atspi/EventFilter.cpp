// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/EventFilter.h"

#include "platform/backend/atspi/Protocol.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace backend::atspi {

using namespace protocol;

namespace {

// How long a key waits for the listeners' answer. A reader that hangs
// delays every key by this much; one that answers never makes it wait.
constexpr std::chrono::microseconds kKeyAnswerTimeout = std::chrono::seconds(3);

// The kinds of key event, by their AT-SPI numbers.
constexpr std::uint32_t kKeyPressed = 0;
constexpr std::uint32_t kKeyReleased = 1;

// An event's name, or a listener's pattern, in one spelling: patterns come
// in the spelling of clients ("object:state-changed:checked", "focus:") or,
// from the registry, in that of the signals ("Object:StateChanged:Checked",
// "Focus:"); case and dashes make no difference, nor do empty parts.
std::string Normalized(std::string_view name)
{
    std::string text;
    bool partBegun = false;
    for (const char c : name) {
        if (c == ':') {
            partBegun = false;
            continue;
        }
        if (c == '-' || c == '_')
            continue;
        if (!partBegun && !text.empty())
            text += ':';
        partBegun = true;
        text += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Whether a pattern takes an event, both normalized: its parts are the
// first parts of the event's.
bool Takes(std::string_view pattern, std::string_view event)
{
    return pattern.empty() || event == pattern
        || (event.size() > pattern.size() && event.starts_with(pattern) && event[pattern.size()] == ':');
}

// Reads the bus name and object path that open a keystroke listener's
// description, and passes over the rest.
int ReadKeyListener(sd_bus_message* message, const char*& bus, const char*& path)
{
    int r = sd_bus_message_enter_container(message, 'r', "souua(iisi)u(bbb)");
    if (r <= 0)
        return r;
    r = sd_bus_message_read(message, "so", &bus, &path);
    if (r > 0)
        r = sd_bus_message_skip(message, "uua(iisi)u(bbb)");
    if (r >= 0)
        r = sd_bus_message_exit_container(message);
    return r < 0 ? r : 1;
}

} // namespace

// The handlers of the registry's answers and signals, with the filter as
// their user data.
struct FilterCalls {
    static EventFilter& Of(void* userdata) { return *static_cast<EventFilter*>(userdata); }

    static int OnRegisteredEvents(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        EventFilter& filter = Of(userdata);
        if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_enter_container(reply, 'a', "(ss)") > 0) {
            if (const char* owner = sd_bus_message_get_sender(reply))
                filter.FRegistryOwner = owner;
            const char* bus = nullptr;
            const char* event = nullptr;
            while (sd_bus_message_read(reply, "(ss)", &bus, &event) > 0)
                filter.FListeners.Add(bus, Normalized(event));
            sd_bus_message_exit_container(reply);
        }
        // Known now, as far as the registry will ever say.
        if (const std::function<void()> known = std::exchange(filter.FKnown, {}))
            known();
        return 0;
    }

    // Anybody can send a signal that looks like the registry's: only those
    // of the registry's own connection count.
    static bool FromRegistry(const EventFilter& filter, sd_bus_message* signal)
    {
        const char* sender = sd_bus_message_get_sender(signal);
        return sender && !filter.FRegistryOwner.empty() && filter.FRegistryOwner == sender;
    }

    static int OnListenerRegistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        EventFilter& filter = Of(userdata);
        const char* bus = nullptr;
        const char* event = nullptr;
        if (FromRegistry(filter, signal) && sd_bus_message_read(signal, "ss", &bus, &event) > 0)
            filter.FListeners.Add(bus, Normalized(event));
        return 0;
    }

    static int OnListenerDeregistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        EventFilter& filter = Of(userdata);
        const char* bus = nullptr;
        const char* event = nullptr;
        if (FromRegistry(filter, signal) && sd_bus_message_read(signal, "ss", &bus, &event) > 0)
            filter.FListeners.Remove(bus, Normalized(event));
        return 0;
    }

    static int OnKeyListeners(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        // A registry that cannot say who listens to keys leaves them
        // unknown, and then every key goes to it.
        EventFilter& filter = Of(userdata);
        if (const char* owner = sd_bus_message_get_sender(reply);
            owner && !sd_bus_message_is_method_error(reply, nullptr))
            filter.FRegistryOwner = owner;
        if (sd_bus_message_is_method_error(reply, nullptr)
            || sd_bus_message_enter_container(reply, 'a', "(souua(iisi)u(bbb))") <= 0)
            return 0;
        const char* bus = nullptr;
        const char* path = nullptr;
        while (ReadKeyListener(reply, bus, path) > 0)
            filter.FKeyListeners.Add(bus, path);
        sd_bus_message_exit_container(reply);
        filter.FKeyListenersKnown = true;
        return 0;
    }

    static int OnKeyListenerRegistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        EventFilter& filter = Of(userdata);
        const char* bus = nullptr;
        const char* path = nullptr;
        if (FromRegistry(filter, signal) && ReadKeyListener(signal, bus, path) > 0)
            filter.FKeyListeners.Add(bus, path);
        return 0;
    }

    static int OnKeyListenerDeregistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        EventFilter& filter = Of(userdata);
        const char* bus = nullptr;
        const char* path = nullptr;
        if (FromRegistry(filter, signal) && ReadKeyListener(signal, bus, path) > 0)
            filter.FKeyListeners.Remove(bus, path);
        return 0;
    }
};

void ListenerSet::Add(std::string_view bus, std::string_view key)
{
    const auto same = [&](const auto& entry) { return entry.first == bus && entry.second == key; };
    if (FOverflow || std::any_of(FEntries.begin(), FEntries.end(), same))
        return;
    if (FEntries.size() == kMost) {
        FOverflow = true;
        FEntries.clear();
        return;
    }
    FEntries.emplace_back(bus, key);
}

void ListenerSet::Remove(std::string_view bus, std::string_view key)
{
    std::erase_if(FEntries, [&](const auto& entry) { return entry.first == bus && entry.second == key; });
}

void ListenerSet::Clear()
{
    FEntries.clear();
    FOverflow = false;
}

EventFilter::EventFilter(const AccessibleTree& tree)
    : FTree(tree)
{
}

void EventFilter::Attach(
    sd_bus* bus, std::string uniqueName, std::vector<sd_bus_slot*>& slots, std::function<void()> known)
{
    FBus = bus;
    FUniqueName = std::move(uniqueName);
    FKnown = std::move(known);
    // No sender in the rules: signals carry the registry's unique name, which
    // the library cannot compare with the well-known one it was given.
    struct Match {
        const char* Path;
        const char* Interface;
        const char* Member;
        sd_bus_message_handler_t Handler;
    };
    const Match matches[] = {
        { kRegistryPath, kRegistryInterface, "EventListenerRegistered", Guard<&FilterCalls::OnListenerRegistered> },
        { kRegistryPath, kRegistryInterface, "EventListenerDeregistered", Guard<&FilterCalls::OnListenerDeregistered> },
        { kControllerPath, kDeviceListenerInterface, "KeystrokeListenerRegistered",
            Guard<&FilterCalls::OnKeyListenerRegistered> },
        { kControllerPath, kDeviceListenerInterface, "KeystrokeListenerDeregistered",
            Guard<&FilterCalls::OnKeyListenerDeregistered> },
    };
    for (const Match& match : matches) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal_async(
                bus, &slot, nullptr, match.Path, match.Interface, match.Member, match.Handler, nullptr, this)
            >= 0)
            slots.push_back(slot);
    }
    AskListeners(slots);
}

void EventFilter::AskListeners(std::vector<sd_bus_slot*>& slots)
{
    FRegistryOwner.clear();
    FListeners.Clear();
    FKeyListeners.Clear();
    FKeyListenersKnown = false;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(FBus, &slot, kRegistryName, kRegistryPath, kRegistryInterface, "GetRegisteredEvents",
            Guard<&FilterCalls::OnRegisteredEvents>, this, "")
        >= 0) {
        slots.push_back(slot);
    } else if (const std::function<void()> known = std::exchange(FKnown, {})) {
        known();
    }
    if (sd_bus_call_method_async(FBus, &slot, kRegistryName, kControllerPath, kControllerInterface,
            "GetKeystrokeListeners", Guard<&FilterCalls::OnKeyListeners>, this, "")
        >= 0)
        slots.push_back(slot);
}

void EventFilter::Relearn(std::vector<sd_bus_slot*>& slots)
{
    if (FBus)
        AskListeners(slots);
}

void EventFilter::Detach()
{
    FBus = nullptr;
    FKnown = {};
    FRegistryOwner.clear();
    FListeners.Clear();
    FKeyListeners.Clear();
    FKeyListenersKnown = false;
}

bool EventFilter::FilterKey(const KeyStroke& key)
{
    if (!KeysWanted())
        return false;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error {}; // empty, as SD_BUS_ERROR_NULL would make it in C
    int r = sd_bus_message_new_method_call(
        FBus, &call, kRegistryName, kControllerPath, kControllerInterface, "NotifyListenersSync");
    if (r >= 0)
        // The registry takes the hardware code and the modifiers as 16-bit
        // numbers, whatever its introspection says.
        r = sd_bus_message_append(call, "(uinnisb)", key.Released ? kKeyReleased : kKeyPressed,
            std::int32_t(key.KeySym), std::int16_t(key.KeyCode), std::int16_t(key.Modifiers), std::int32_t(key.Time),
            key.Text.c_str(), key.IsText ? 1 : 0);
    if (r >= 0)
        r = sd_bus_call(FBus, call, std::uint64_t(kKeyAnswerTimeout.count()), &error, &reply);
    int consumed = 0;
    if (r >= 0 && sd_bus_message_read(reply, "b", &consumed) < 0)
        consumed = 0;
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return consumed != 0;
}

bool EventFilter::Wanted(std::string_view event) const
{
    const std::string normalized = Normalized(event);
    return FListeners.Any([&](const std::string& pattern) { return Takes(pattern, normalized); });
}

void EventFilter::Announce(const AccessibleEvent& event)
{
    if (!FBus)
        return;
    sd_bus* bus = FBus;
    const std::string path = PathOf(event.Object);
    const AccessibleNode* node = FTree.Find(event.Object);
    // Every event has the body (siiva{sv}): a detail, two numbers, a value
    // and no further properties.
    switch (event.Type) {
    case AccessibleEvent::Kind::ChildAdded:
    case AccessibleEvent::Kind::ChildRemoved: {
        const char* operation = event.Type == AccessibleEvent::Kind::ChildAdded ? "add" : "remove";
        if (!Wanted(std::string("object:children-changed:") + operation))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "ChildrenChanged", "siiva{sv}", operation, event.Index, 0,
            "(so)", FUniqueName.c_str(), PathOf(event.Child).c_str(), 0);
        return;
    }
    case AccessibleEvent::Kind::StateChanged: {
        const auto entry = std::find_if(
            std::begin(kStates), std::end(kStates), [&](const StateEntry& s) { return s.Bit == event.State; });
        if (entry == std::end(kStates) || !Wanted(std::string("object:state-changed:") + entry->Name))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "StateChanged", "siiva{sv}", entry->Name,
            event.Value ? 1 : 0, 0, "i", 0, 0);
        return;
    }
    case AccessibleEvent::Kind::NameChanged:
        if (!node || !Wanted("object:property-change:accessible-name"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "PropertyChange", "siiva{sv}", "accessible-name", 0, 0,
            "s", node->Name.c_str(), 0);
        return;
    case AccessibleEvent::Kind::RoleChanged:
        if (!node || !Wanted("object:property-change:accessible-role"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "PropertyChange", "siiva{sv}", "accessible-role", 0, 0,
            "u", RoleOf(node->Role).Number, 0);
        return;
    case AccessibleEvent::Kind::Focused:
        if (!Wanted("focus:"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kFocusEvents, "Focus", "siiva{sv}", "", 0, 0, "i", 0, 0);
        return;
    case AccessibleEvent::Kind::Activated:
    case AccessibleEvent::Kind::Deactivated: {
        const bool activated = event.Type == AccessibleEvent::Kind::Activated;
        if (!node || !Wanted(activated ? "window:activate" : "window:deactivate"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kWindowEvents, activated ? "Activate" : "Deactivate", "siiva{sv}", "", 0,
            0, "s", node->Name.c_str(), 0);
        return;
    }
    }
}

} // namespace backend::atspi
