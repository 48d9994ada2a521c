// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/Bridge.h"

#include "platform/backend/atspi/Protocol.h"

#include <poll.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace backend::atspi {

using namespace protocol;

namespace {

std::chrono::microseconds MonotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

} // namespace

// One bus connection with the slots of everything registered on it, which
// go with it.
struct Bridge::Connection {
    sd_bus* Bus = nullptr;
    std::vector<sd_bus_slot*> Slots;
    bool Broken = false;
    int Watch = -1; // the epoll descriptor it is watched on
    mutable std::uint32_t Watched = 0; // the epoll events it is watched for; 0: not yet

    explicit Connection(int watch)
        : Watch(watch)
    {
    }
    ~Connection()
    {
        for (sd_bus_slot* slot : Slots)
            sd_bus_slot_unref(slot);
        if (Bus) {
            if (Watched != 0)
                epoll_ctl(Watch, EPOLL_CTL_DEL, sd_bus_get_fd(Bus), nullptr);
            sd_bus_close_unref(Bus);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Begins to connect; false when even that fails.
    bool Open(const std::string& address)
    {
        return sd_bus_new(&Bus) >= 0 && sd_bus_set_address(Bus, address.c_str()) >= 0
            && sd_bus_set_bus_client(Bus, 1) >= 0;
    }
    // Lets the connection work through at most a batch of what waits; true
    // when more is left. A flood of calls then delays the window's events
    // by one batch, not by the whole flood.
    bool Process()
    {
        if (Broken)
            return false;
        int r = 0;
        int done = 0;
        do
            r = sd_bus_process(Bus, nullptr);
        while (r > 0 && !Broken && ++done < Bridge::kMostMessagesAtOnce);
        if (r < 0 || sd_bus_is_open(Bus) <= 0)
            Broken = true;
        return r > 0 && !Broken;
    }
};

// The handlers of the answers and signals of the two buses, with the bridge
// as their user data.
struct BridgeCalls {
    static Bridge& Of(void* userdata) { return *static_cast<Bridge*>(userdata); }

    // Reads the status properties out of a{sv}; others are passed over.
    static int ReadStatus(sd_bus_message* message, Bridge& bridge)
    {
        int r = sd_bus_message_enter_container(message, 'a', "{sv}");
        if (r <= 0)
            return r;
        while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
            const char* name = nullptr;
            r = sd_bus_message_read(message, "s", &name);
            if (r < 0)
                return r;
            const std::string_view property(name);
            if (property == "IsEnabled" || property == "ScreenReaderEnabled") {
                int value = 0;
                r = sd_bus_message_read(message, "v", "b", &value);
                if (r < 0)
                    return r;
                (property == "IsEnabled" ? bridge.FStatus.Enabled : bridge.FStatus.ScreenReader) = value != 0;
            } else if ((r = sd_bus_message_skip(message, "v")) < 0) {
                return r;
            }
            if ((r = sd_bus_message_exit_container(message)) < 0)
                return r;
        }
        if (r < 0)
            return r;
        return sd_bus_message_exit_container(message);
    }

    static int OnStatus(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        // A session bus without the accessibility bus's service has no
        // accessibility to turn on.
        Bridge& bridge = Of(userdata);
        if (sd_bus_message_is_method_error(reply, nullptr) || ReadStatus(reply, bridge) < 0)
            return 0;
        bridge.SetEnabled(bridge.FStatus.On());
        return 0;
    }

    static int OnStatusChanged(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const char* interface = nullptr;
        if (sd_bus_message_read(signal, "s", &interface) <= 0 || std::string_view(interface) != kStatusInterface
            || ReadStatus(signal, bridge) < 0)
            return 0;
        bridge.SetEnabled(bridge.FStatus.On());
        return 0;
    }

    static int OnAddress(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const char* address = nullptr;
        // Anybody on the session bus may answer for the accessibility bus:
        // only a plain local socket is taken from there.
        if (bridge.FEnabled && !bridge.FBus && !sd_bus_message_is_method_error(reply, nullptr)
            && sd_bus_message_read(reply, "s", &address) > 0 && address && IsPlainUnixAddress(address))
            bridge.OpenBus(address);
        return 0;
    }

    static int OnEmbedded(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        bridge.FEmbedPending = false;
        const char* name = nullptr;
        const char* path = nullptr;
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "(so)", &name, &path) <= 0)
            return 0;
        bridge.FObjects.SetDesktop(name, path);
        bridge.FEmbedded = true;
        return 0;
    }

    static int OnRegistryAvailable(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        // A registry that started anew knows nobody: register again, and
        // learn again who listens. The registry that our own registration
        // started announces itself too; it already has us, or will have.
        Bridge& bridge = Of(userdata);
        const char* name = nullptr;
        const char* path = nullptr;
        if (sd_bus_message_read(signal, "(so)", &name, &path) <= 0)
            return 0;
        if (bridge.FEmbedPending || (bridge.FEmbedded && bridge.FObjects.DesktopName() == name))
            return 0;
        bridge.FEmbedded = false;
        bridge.FEvents.Relearn(bridge.FBus->Slots);
        bridge.Embed();
        return 0;
    }
};

Bridge::Bridge(const ServiceOptions& options, Post post)
    : FPost(post)
    , FTree([this](const AccessibleEvent& event) { FEvents.Announce(event); })
    , FObjects(FTree, options.ApplicationName, std::move(post))
    , FEvents(FTree)
{
    FWatch = epoll_create1(EPOLL_CLOEXEC);
}

Bridge::~Bridge()
{
    // The connections leave the watch before it closes.
    FBus.reset();
    FSession.reset();
    if (FWatch >= 0)
        close(FWatch);
}

std::unique_ptr<Bridge> Bridge::Start(const std::vector<BusChoice>& choices, const ServiceOptions& options, Post post)
{
    using Source = BusChoice::Source;
    std::unique_ptr<Bridge> bridge(new Bridge(options, std::move(post)));
    if (bridge->FWatch < 0)
        return nullptr;
    const bool session = std::any_of(
        choices.begin(), choices.end(), [](const BusChoice& choice) { return choice.From == Source::SessionBus; });
    for (const BusChoice& choice : choices) {
        switch (choice.From) {
        case Source::Environment:
            // The user's own choice: used as it is, whatever the desktop says.
            bridge->FEnabled = true;
            if (bridge->OpenBus(choice.Address))
                return bridge;
            bridge->FEnabled = false;
            break;
        case Source::RootWindow:
            // Where the desktop's accessibility bus is; whether to use it is
            // the session bus's to say, when there is one to ask. Anybody
            // can set it: only a plain local socket is taken.
            if (!IsPlainUnixAddress(choice.Address))
                break;
            bridge->FRootWindowAddress = choice.Address;
            if (!session) {
                bridge->FEnabled = true;
                if (bridge->OpenBus(choice.Address))
                    return bridge;
                bridge->FEnabled = false;
            }
            break;
        case Source::SessionBus:
            if (bridge->OpenSession(choice.Address))
                return bridge;
            break;
        }
    }
    return nullptr;
}

bool Bridge::OpenBus(const std::string& address)
{
    auto connection = std::make_unique<Connection>(FWatch);
    if (!connection->Open(address) || !FObjects.Serve(connection->Bus, connection->Slots))
        return false;
    // Starting only begins the connection; the greeting and the name
    // arrive while Process runs.
    if (sd_bus_start(connection->Bus) < 0)
        return false;
    FBus = std::move(connection);
    return true;
}

bool Bridge::OpenSession(const std::string& address)
{
    auto connection = std::make_unique<Connection>(FWatch);
    if (!connection->Open(address) || sd_bus_start(connection->Bus) < 0)
        return false;
    sd_bus* bus = connection->Bus;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(bus, &slot, nullptr, kBusPath, kPropertiesInterface, "PropertiesChanged",
            Guard<&BridgeCalls::OnStatusChanged>, nullptr, this)
        < 0)
        return false;
    connection->Slots.push_back(slot);
    if (sd_bus_call_method_async(bus, &slot, kBusName, kBusPath, kPropertiesInterface, "GetAll",
            Guard<&BridgeCalls::OnStatus>, this, "s", kStatusInterface)
        < 0)
        return false;
    connection->Slots.push_back(slot);
    FSession = std::move(connection);
    return true;
}

void Bridge::AskAddress()
{
    sd_bus_slot* slot = nullptr;
    if (FSession
        && sd_bus_call_method_async(FSession->Bus, &slot, kBusName, kBusPath, kBusInterface, "GetAddress",
               Guard<&BridgeCalls::OnAddress>, this, "")
            >= 0)
        FSession->Slots.push_back(slot);
}

void Bridge::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    if (!enabled) {
        Lost();
        return;
    }
    if (FRootWindowAddress.empty() || !OpenBus(FRootWindowAddress))
        AskAddress();
}

int Bridge::Descriptor() const
{
    return FSession || FBus ? FWatch : -1;
}

void Bridge::Watch(const Connection* connection) const
{
    if (!connection || connection->Broken)
        return;
    const int events = sd_bus_get_events(connection->Bus);
    const int fd = sd_bus_get_fd(connection->Bus);
    if (events < 0 || fd < 0)
        return;
    // EPOLLIN always, so that a watched connection is never left out: the
    // same events again cost no system call.
    epoll_event watched {};
    watched.events = std::uint32_t(EPOLLIN) | ((events & POLLOUT) ? std::uint32_t(EPOLLOUT) : 0u);
    watched.data.fd = fd;
    if (watched.events == connection->Watched)
        return;
    if (epoll_ctl(FWatch, connection->Watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &watched) == 0)
        connection->Watched = watched.events;
}

short Bridge::Events() const
{
    Watch(FSession.get());
    Watch(FBus.get());
    return FSession || FBus ? POLLIN : 0;
}

std::optional<Milliseconds> Bridge::Timeout() const
{
    if (FBacklog)
        return Milliseconds(0);
    std::optional<Milliseconds> soonest;
    for (const Connection* connection : { FSession.get(), FBus.get() }) {
        std::uint64_t deadline = 0;
        if (!connection || connection->Broken || sd_bus_get_timeout(connection->Bus, &deadline) < 0
            || deadline == UINT64_MAX)
            continue;
        const std::chrono::microseconds left = std::chrono::microseconds(deadline) - MonotonicNow();
        const Milliseconds due = std::max(std::chrono::ceil<Milliseconds>(left), Milliseconds(0));
        soonest = soonest ? std::min(*soonest, due) : due;
    }
    return soonest;
}

void Bridge::Process()
{
    // The session bus first: what it says may open or close the other one.
    FBacklog = false;
    if (FSession) {
        FBacklog = FSession->Process();
        if (FSession->Broken)
            FSession.reset();
    }
    if (!FBus)
        return;
    FBacklog = FBus->Process() || FBacklog;
    if (FBus->Broken) {
        Lost();
        return;
    }
    if (!FReady && sd_bus_is_ready(FBus->Bus) > 0)
        Ready();
}

void Bridge::Ready()
{
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(FBus->Bus, &unique) < 0 || !unique) {
        Lost();
        return;
    }
    FReady = true;
    FObjects.SetUniqueName(unique);
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(FBus->Bus, &slot, nullptr, nullptr, kSocketInterface, "Available",
            Guard<&BridgeCalls::OnRegistryAvailable>, nullptr, this)
        >= 0)
        FBus->Slots.push_back(slot);
    // The program is described once it is known who listens, so that what
    // the description says at once (the active window, the focus) reaches
    // them.
    FEvents.Attach(FBus->Bus, unique, FBus->Slots, [this] { Known(); });
    Embed();
}

void Bridge::Known()
{
    if (FStarted || !FReady)
        return;
    FStarted = true;
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibilityStarted;
    FPost(event);
}

void Bridge::Embed()
{
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(FBus->Bus, &slot, kRegistryName, kRootPath, kSocketInterface, "Embed",
            Guard<&BridgeCalls::OnEmbedded>, this, "(so)", FObjects.UniqueName().c_str(), kRootPath)
        >= 0) {
        FBus->Slots.push_back(slot);
        FEmbedPending = true;
    }
}

void Bridge::Lost()
{
    // FIXME: a bus that goes away on its own is not looked for again until
    // accessibility is turned off and on; with an address from the
    // environment, not until the program is started anew.
    const bool started = FStarted;
    FEvents.Detach();
    FBus.reset();
    FReady = false;
    FStarted = false;
    FEmbedded = false;
    FEmbedPending = false;
    FObjects.SetDesktop({}, {});
    FTree.Clear();
    if (started) {
        NativeEvent event;
        event.Type = NativeEvent::Kind::AccessibilityStopped;
        FPost(event);
    }
}

void Bridge::Update(const AccessibleNode& node)
{
    FTree.Update(node);
}

void Bridge::Remove(AccessibleId id)
{
    FTree.Remove(id);
}

bool Bridge::FilterKey(const KeyStroke& key)
{
    return FStarted && FEvents.FilterKey(key);
}

} // namespace backend::atspi
