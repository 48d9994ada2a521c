// SPDX-License-Identifier: MIT

// The module's side of its one door (ModuleInterface.h): the program's plain
// C calls turned into the bridge's, and nothing thrown out through them.

#include "platform/backend/atspi/Bridge.h"
#include "platform/backend/atspi/ModuleInterface.h"

namespace {

using backend::atspi::Bridge;

// The program's opaque handle is the Bridge pointer itself under another type: Start casts it out,
// the other functions of the table cast it back here, and Stop deletes it. So a handle must be one
// that Start returned and Stop has not yet had.
Bridge* Of(NimboAtspiBridge* bridge)
{
    return reinterpret_cast<Bridge*>(bridge);
}

const Bridge* Of(const NimboAtspiBridge* bridge)
{
    return reinterpret_cast<const Bridge*>(bridge);
}

// Null stands for two cases alike: something threw on the way, or Bridge::Start came back with an
// empty pointer.
NimboAtspiBridge* Start(const NimboAtspiHost* host) noexcept
{
    try {
        backend::atspi::ServiceOptions options;
        options.ApplicationName = host->application_name ? host->application_name : "";
        std::vector<backend::atspi::BusChoice> choices;
        for (std::size_t i = 0; i < host->choice_count; ++i) {
            // The number is tested before it is cast to the enumeration. A source that is out of
            // range or has a null address is skipped and the rest keep their order: sources 0, 7,
            // 2 with good addresses leave the choices 0 and 2.
            if (host->sources[i] > NIMBO_ATSPI_FROM_SESSION_BUS || !host->addresses[i])
                continue;
            choices.push_back({ backend::atspi::BusChoice::Source(host->sources[i]), host->addresses[i] });
        }
        // Taken out of the host structure so that the callback does not reach through it after
        // Start returns. What context points to must stay usable for as long as the bridge can
        // post.
        void* context = host->context;
        const auto post = host->post;
        auto bridge = Bridge::Start(choices, options, [context, post](const backend::NativeEvent& event) {
            using Kind = backend::NativeEvent::Kind;
            switch (event.Type) {
            case Kind::AccessibilityStarted:
                post(context, NIMBO_ATSPI_STARTED, 0);
                return;
            case Kind::AccessibilityStopped:
                post(context, NIMBO_ATSPI_STOPPED, 0);
                return;
            case Kind::AccessibleAction:
                post(context, NIMBO_ATSPI_ACTION, event.Object);
                return;
            case Kind::AccessibleFocus:
                post(context, NIMBO_ATSPI_FOCUS, event.Object);
                return;
            // Other kinds of event have no notice in the C interface and are dropped.
            default:
                return;
            }
        });
        // Ownership passes to the caller here; from now on Stop is what frees the bridge.
        return reinterpret_cast<NimboAtspiBridge*>(bridge.release());
    } catch (...) {
        return nullptr;
    }
}

void Stop(NimboAtspiBridge* bridge) noexcept
{
    delete Of(bridge);
}

int Descriptor(const NimboAtspiBridge* bridge) noexcept
{
    return Of(bridge)->Descriptor();
}

short Events(const NimboAtspiBridge* bridge) noexcept
{
    return Of(bridge)->Events();
}

std::int64_t Timeout(const NimboAtspiBridge* bridge) noexcept
{
    const std::optional<backend::Milliseconds> timeout = Of(bridge)->Timeout();
    // An empty timeout becomes -1, which keeps it apart from 0, "run process at once".
    return timeout ? std::int64_t(timeout->count()) : -1;
}

void Process(NimboAtspiBridge* bridge) noexcept
{
    try {
        Of(bridge)->Process();
    } catch (...) {
        // What could not be done now is tried again at the next turn.
    }
}

void Update(NimboAtspiBridge* bridge, const NimboAtspiNode* plain) noexcept
{
    try {
        backend::AccessibleNode node;
        node.Id = plain->id;
        node.Parent = plain->parent;
        node.Role = backend::AccessibleRole(plain->role);
        node.States = plain->states;
        // A null string is taken as an empty one. For the action that has a meaning: ObjectServer
        // offers no Action interface on an object whose Action is empty.
        node.Name = plain->name ? plain->name : "";
        node.ObjectName = plain->object_name ? plain->object_name : "";
        node.Action = plain->action ? plain->action : "";
        node.Screen = { plain->x, plain->y, plain->width, plain->height };
        node.Order = plain->order;
        Of(bridge)->Update(node);
    } catch (...) {
        // The object stays as it was last described.
    }
}

void Remove(NimboAtspiBridge* bridge, std::uint64_t id) noexcept
{
    try {
        Of(bridge)->Remove(id);
    } catch (...) {
    }
}

int FilterKey(NimboAtspiBridge* bridge, const NimboAtspiKey* plain) noexcept
{
    try {
        backend::atspi::KeyStroke key;
        // Any non-zero number counts as true, not only 1.
        key.Released = plain->released != 0;
        key.KeySym = plain->keysym;
        key.KeyCode = plain->keycode;
        key.Modifiers = plain->modifiers;
        key.Time = plain->time;
        key.Text = plain->text ? plain->text : "";
        key.IsText = plain->is_text != 0;
        return Of(bridge)->FilterKey(key) ? 1 : 0;
    } catch (...) {
        return 0; // the program has the key
    }
}

// The entries are matched to the structure's fields by position alone. Stop and Process have the
// same type, so the compiler would accept them swapped.
const NimboAtspiInterface kInterface = {
    NIMBO_ATSPI_INTERFACE_VERSION,
    Start,
    Stop,
    Descriptor,
    Events,
    Timeout,
    Process,
    Update,
    Remove,
    FilterKey,
};

} // namespace

// The C linkage keeps the name unmangled, equal to NIMBO_ATSPI_INTERFACE_SYMBOL, and the
// visibility keeps it findable when the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const NimboAtspiInterface* nimbo_atspi_interface(void);

extern "C" __attribute__((visibility("default"))) const NimboAtspiInterface* nimbo_atspi_interface(void)
{
    // The table is static: it needs no bridge, is not freed by the caller and lasts while the
    // module is loaded.
    return &kInterface;
}
