// SPDX-License-Identifier: MIT

#pragma once

// The desktop around a program's accessibility bridge, played by a test on a
// D-Bus daemon of its own: the registry (which also plays the screen reader
// that calls the program's objects, hears its signals and listens to its
// keys), and the session bus's accessibility service.

#include "platform/backend/atspi/Service.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// Serves two ends: the path where the Desktop offers Embed, and the path it hands back as its own
// object in Embed's answer.
inline constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
// Both the key methods and the signals of ListenToKeys use this path, so the two must stay in
// step.
inline constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";

// A D-Bus daemon of the test's own, ended with the test.
class PrivateBus {
public:
    // With --fork the daemon detaches once it is up, so the pipe holds just two lines: the address
    // first, then the process id. Standard error goes into the same pipe, so when the start fails
    // the first line of the message lands in FAddress and becomes part of the exception's text.
    PrivateBus()
    {
        FILE* output = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>&1", "r");
        if (!output)
            throw std::runtime_error("cannot run dbus-daemon");
        char line[512] = {};
        if (std::fgets(line, sizeof line, output))
            FAddress = line;
        if (std::fgets(line, sizeof line, output))
            FPid = std::atoi(line);
        pclose(output);
        // fgets keeps the line end, which would otherwise become part of the address the
        // connections are given.
        while (!FAddress.empty() && (FAddress.back() == '\n' || FAddress.back() == '\r'))
            FAddress.pop_back();
        // An error text fails the prefix test, and a missing or non-numeric second line leaves
        // FPid at 0, so neither passes for a running daemon.
        if (FAddress.rfind("unix:", 0) != 0 || FPid <= 0)
            throw std::runtime_error("dbus-daemon did not start: " + FAddress);
    }
    ~PrivateBus() { Stop(); }
    // A test may call this early to take the bus away; the destructor's second call then does
    // nothing.
    void Stop()
    {
        // The check matters because kill with process id 0 signals the caller's whole process
        // group, which would end the test itself.
        if (FPid > 0)
            kill(FPid, SIGTERM);
        FPid = 0;
    }
    const std::string& Address() const { return FAddress; }

private:
    std::string FAddress;
    int FPid = 0;
};

// The registry of the desktop as the bridge meets it, and the screen reader
// that calls the program's objects and hears its signals: one connection.
class Desktop {
public:
    // A registry of an older desktop has no way to say who listens to keys.
    enum class Keys { Listed, Unlisted };

    explicit Desktop(const std::string& address, Keys keys = Keys::Listed)
    {
        // Being a bus client makes sd-bus say Hello to the daemon, and that is what earns the
        // connection its unique name.
        if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, address.c_str()) < 0 || sd_bus_set_bus_client(FBus, 1) < 0
            || sd_bus_start(FBus) < 0)
            throw std::runtime_error("cannot connect to the private bus");
        // This call blocks until the daemon answers. Calls from a program that come in early wait
        // in sd-bus's queue until the bus is processed, by which time the objects below are in
        // place.
        if (sd_bus_request_name(FBus, "org.a11y.atspi.Registry", 0) < 0)
            throw std::runtime_error("cannot own the registry's name");
        const char* unique = nullptr;
        sd_bus_get_unique_name(FBus, &unique);
        // The string belongs to the connection, so it is copied.
        Name = unique;
        // Without a slot the registration lives as long as the bus. It keeps this pointer, so a
        // Desktop must stay at one address for its whole life.
        sd_bus_add_object_vtable(FBus, nullptr, kRoot, "org.a11y.atspi.Socket", kSocket, this);
        sd_bus_add_object_vtable(FBus, nullptr, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", kRegistry, this);
        // With the old table sd-bus itself answers GetKeystrokeListeners with an unknown-method
        // error, while NotifyListenersSync works in both cases.
        sd_bus_add_object_vtable(FBus, nullptr, kControllerPath, "org.a11y.atspi.DeviceEventController",
            keys == Keys::Listed ? kController : kOldController, this);
    }
    ~Desktop()
    {
        // Each kept message holds a reference taken in OnSignal, and a message in turn holds its
        // bus; they go first so that the bus can be freed.
        for (sd_bus_message* message : Signals)
            sd_bus_message_unref(message);
        sd_bus_flush_close_unref(FBus);
    }

    sd_bus* Bus() const { return FBus; }

    // Hears every signal of a program from now on.
    void ListenTo(const std::string& sender)
    {
        // The null path, interface and member match anything. The signals reach the Signals list
        // only when this bus is processed, as PumpUntil does.
        sd_bus_match_signal(FBus, nullptr, sender.c_str(), nullptr, nullptr, nullptr, &Desktop::OnSignal, this);
    }
    void Register(const char* event)
    {
        // The last 0 is the element count of an empty string array. Listeners is left as it is, so
        // a later GetRegisteredEvents does not report this event unless the test adds it there
        // too.
        sd_bus_emit_signal(FBus, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "EventListenerRegistered",
            "ssas", ":1.99", event, 0);
    }
    void Deregister(const char* event)
    {
        sd_bus_emit_signal(FBus, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "EventListenerDeregistered",
            "ss", ":1.99", event);
    }
    // A screen reader begins or ends to listen to keys.
    void ListenToKeys(bool listen)
    {
        // The values follow the signature one by one: name, path, two unsigned numbers, the count
        // 0 for an empty array, another unsigned number and three booleans. Both signals carry the
        // same values, so the end names the same listener as the beginning.
        sd_bus_emit_signal(FBus, kControllerPath, "org.a11y.atspi.DeviceEventListener",
            listen ? "KeystrokeListenerRegistered" : "KeystrokeListenerDeregistered", "(souua(iisi)u(bbb))", ":1.98",
            "/org/a11y/atspi/listeners/0", 0u, 3u, 0, 0u, 1, 1, 0);
    }

    std::string Name;
    // Pairs of bus name and event, read afresh at each call, so a test may change them between
    // calls.
    std::vector<std::pair<std::string, std::string>> Listeners; // what GetRegisteredEvents answers
    std::vector<std::pair<std::string, std::string>> Embedded; // the plugs Embed was called with
    // In order of arrival. The Desktop owns one reference to each, so a test that removes a
    // message must unref it.
    std::vector<sd_bus_message*> Signals;
    // The keys shown to the listeners ("type keysym keycode modifiers text is-text"), and the one they take.
    std::vector<std::string> KeysShown;
    // Compared with each key shown; while it is 0, a key with any other keysym is answered with
    // false.
    std::uint32_t TakenKeySym = 0;

private:
    static int Embed(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& desktop = *static_cast<Desktop*>(userdata);
        const char* name = nullptr;
        const char* path = nullptr;
        // A negative return makes sd-bus send the caller an error reply. The strings read point
        // into the message, hence the copies in Embedded.
        if (const int r = sd_bus_message_read(message, "(so)", &name, &path); r < 0)
            return r;
        desktop.Embedded.emplace_back(name, path);
        return sd_bus_reply_method_return(message, "(so)", desktop.Name.c_str(), kRoot);
    }
    static int GetRegisteredEvents(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& desktop = *static_cast<Desktop*>(userdata);
        sd_bus_message* reply = nullptr;
        // Built by hand because the number of pairs is known only at run time; an empty list still
        // gives a valid empty array.
        sd_bus_message_new_method_return(message, &reply);
        sd_bus_message_open_container(reply, 'a', "(ss)");
        for (const auto& [bus, event] : desktop.Listeners)
            sd_bus_message_append(reply, "(ss)", bus.c_str(), event.c_str());
        sd_bus_message_close_container(reply);
        // A null bus means the one the message belongs to. The unref below gives up only this
        // function's reference; sd-bus holds its own while the reply is queued.
        const int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }
    static int GetKeystrokeListeners(sd_bus_message* message, void*, sd_bus_error*)
    {
        // The 0 is the array's length: the list is empty even after ListenToKeys(true), so a
        // program hears of key listeners from the signals alone.
        return sd_bus_reply_method_return(message, "a(souua(iisi)u(bbb))", 0);
    }
    static int NotifyListenersSync(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& desktop = *static_cast<Desktop*>(userdata);
        std::uint32_t type = 0;
        std::int32_t keysym = 0;
        std::int16_t keycode = 0;
        std::int16_t modifiers = 0;
        std::int32_t time = 0;
        const char* text = nullptr;
        // sd-bus writes a "b" as a full int, so a bool here would be overrun; the other variables
        // likewise have the exact width of their type letters.
        int isText = 0;
        if (const int r
            = sd_bus_message_read(message, "(uinnisb)", &type, &keysym, &keycode, &modifiers, &time, &text, &isText);
            r < 0)
            return r;
        // For example type 0, keysym 97, keycode 38, modifiers 0 and text "a" give "0 97 38 0 a
        // 1". The key is noted whether or not it is taken.
        desktop.KeysShown.push_back(std::to_string(type) + " " + std::to_string(keysym) + " " + std::to_string(keycode)
            + " " + std::to_string(modifiers) + " " + text + " " + std::to_string(isText));
        // The keysym travels signed, so it is cast to compare bit for bit with the unsigned
        // TakenKeySym.
        return sd_bus_reply_method_return(message, "b", std::uint32_t(keysym) == desktop.TakenKeySym);
    }
    static int OnSignal(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        // sd-bus drops its reference after the handler, so one is taken to keep the message.
        // Returning 0 lets other handlers see it too.
        static_cast<Desktop*>(userdata)->Signals.push_back(sd_bus_message_ref(message));
        return 0;
    }

    // sd-bus keeps a pointer to a table instead of copying it, so the tables are static and
    // outlive each connection.
    static inline const sd_bus_vtable kSocket[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Embed", "(so)", "(so)", &Desktop::Embed, 0),
        SD_BUS_VTABLE_END,
    };
    static inline const sd_bus_vtable kRegistry[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetRegisteredEvents", "", "a(ss)", &Desktop::GetRegisteredEvents, 0),
        SD_BUS_VTABLE_END,
    };

    static inline const sd_bus_vtable kController[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetKeystrokeListeners", "", "a(souua(iisi)u(bbb))", &Desktop::GetKeystrokeListeners, 0),
        SD_BUS_METHOD("NotifyListenersSync", "(uinnisb)", "b", &Desktop::NotifyListenersSync, 0),
        SD_BUS_VTABLE_END,
    };
    static inline const sd_bus_vtable kOldController[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("NotifyListenersSync", "(uinnisb)", "b", &Desktop::NotifyListenersSync, 0),
        SD_BUS_VTABLE_END,
    };

    sd_bus* FBus = nullptr;
};

// The session bus's side of accessibility, as the desktop's accessibility
// bus launcher plays it: whether accessibility is on, and where its bus is.
class AccessibilityStatus {
public:
    // Two addresses are in play: the first is the bus this object connects to, the second is
    // merely handed out by GetAddress.
    AccessibilityStatus(const std::string& address, std::string busAddress)
        : FBusAddress(std::move(busAddress))
    {
        if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, address.c_str()) < 0 || sd_bus_set_bus_client(FBus, 1) < 0
            || sd_bus_start(FBus) < 0 || sd_bus_request_name(FBus, "org.a11y.Bus", 0) < 0)
            throw std::runtime_error("cannot play the accessibility bus launcher");
        sd_bus_add_object_vtable(FBus, nullptr, "/org/a11y/bus", "org.a11y.Status", kStatus, this);
        sd_bus_add_object_vtable(FBus, nullptr, "/org/a11y/bus", "org.a11y.Bus", kLauncher, this);
    }
    ~AccessibilityStatus() { sd_bus_flush_close_unref(FBus); }

    sd_bus* Bus() const { return FBus; }
    // A name other than "IsEnabled" changes the screen reader's flag.
    void Set(const char* property, bool on)
    {
        (std::string_view(property) == "IsEnabled" ? FEnabled : FScreenReader) = on;
        // Must follow the assignment: the signal carries the new value, which sd-bus fetches
        // through Get. Setting "IsEnabled" therefore raises Asked by one as well, which a test
        // that counts reads has to allow for.
        sd_bus_emit_properties_changed(FBus, "/org/a11y/bus", "org.a11y.Status", property, nullptr);
    }
    // Counts reads of IsEnabled only, not of ScreenReaderEnabled.
    int Asked = 0; // how often the status was read
    int AddressAsked = 0; // how often the accessibility bus's address was asked for

private:
    static int Get(
        sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        auto& status = *static_cast<AccessibilityStatus*>(userdata);
        const bool enabled = std::string_view(property) == "IsEnabled";
        if (enabled)
            ++status.Asked;
        return sd_bus_message_append(reply, "b", enabled ? status.FEnabled : status.FScreenReader);
    }
    static int GetAddress(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& status = *static_cast<AccessibilityStatus*>(userdata);
        ++status.AddressAsked;
        return sd_bus_reply_method_return(message, "s", status.FBusAddress.c_str());
    }
    // The offset 0 makes sd-bus pass the object's own pointer to Get, which picks the flag by the
    // property's name.
    static inline const sd_bus_vtable kStatus[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("IsEnabled", "b", &AccessibilityStatus::Get, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
        SD_BUS_PROPERTY("ScreenReaderEnabled", "b", &AccessibilityStatus::Get, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
        SD_BUS_VTABLE_END,
    };
    static inline const sd_bus_vtable kLauncher[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetAddress", "", "s", &AccessibilityStatus::GetAddress, 0),
        SD_BUS_VTABLE_END,
    };

    sd_bus* FBus = nullptr;
    std::string FBusAddress;
    bool FEnabled = false;
    bool FScreenReader = false;
};

// Lets a bridge and the buses of a test work until the condition holds, five
// seconds at most (a failure after that).
inline void PumpUntil(backend::atspi::Service& bridge, std::vector<sd_bus*> buses, const std::function<bool()>& done)
{
    // The condition is tested before the deadline, so one that already holds returns without any
    // work. The failure is not fatal: the caller goes on after a timeout.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "timed out";
            return;
        }
        // Rebuilt each round, because the events a connection waits for change, for instance when
        // it has output left to write.
        std::vector<pollfd> fds { { bridge.Descriptor(), bridge.Events(), 0 } };
        for (sd_bus* bus : buses)
            fds.push_back({ sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0 });
        // The result is not needed, since everything is processed below in any case. The short
        // wait of 5 ms keeps the condition and the deadline checked even when no descriptor wakes.
        poll(fds.data(), fds.size(), 5);
        bridge.Process();
        for (sd_bus* bus : buses) {
            while (sd_bus_process(bus, nullptr) > 0) { }
        }
    }
}

} // namespace test_support
