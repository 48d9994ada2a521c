// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Backend.h"

#include "tests/platform/backend/x11/PointerWarp.h"
#include "tests/platform/backend/x11/ScreenProbe.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The desktop's settings as a real X server carries them: this test plays the
// XSETTINGS manager (owner of _XSETTINGS_S0, with its _XSETTINGS_SETTINGS
// property, announced by a MANAGER message) and the X resources of the root
// window, on a connection of its own, and checks what the backend makes of
// them at start and while it runs.

namespace backend {
namespace {

constexpr int kXSettingsInteger = 0;

// One integer setting of an XSETTINGS property.
struct Setting {
    std::string Name;
    std::int32_t Value;
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// The property in the byte order of the least significant byte first.
std::vector<std::uint8_t> XSettingsBytes(std::uint32_t serial, const std::vector<Setting>& settings)
{
    std::vector<std::uint8_t> out { 0, 0, 0, 0 }; // LSBFirst, padding
    Put32(out, serial);
    Put32(out, std::uint32_t(settings.size()));
    for (const Setting& setting : settings) {
        out.push_back(kXSettingsInteger);
        out.push_back(0);
        out.push_back(std::uint8_t(setting.Name.size()));
        out.push_back(std::uint8_t(setting.Name.size() >> 8));
        out.insert(out.end(), setting.Name.begin(), setting.Name.end());
        out.resize((out.size() + 3) / 4 * 4);
        Put32(out, serial); // the serial of its last change
        Put32(out, std::uint32_t(setting.Value));
    }
    return out;
}

// A backend on the display, and a second connection that plays the desktop.
class X11Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDesktop = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(FDesktop)) << "no X display";
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FDesktop)).data->root;
        FSelection = Intern("_XSETTINGS_S0");
        FSettingsAtom = Intern("_XSETTINGS_SETTINGS");
        FManagerAtom = Intern("MANAGER");
        // Whatever an earlier test left: no manager, no resources.
        xcb_delete_property(FDesktop, FRoot, XCB_ATOM_RESOURCE_MANAGER);
        Sync();
    }

    void TearDown() override
    {
        backend.reset();
        if (!FDesktop)
            return;
        StopManager();
        xcb_delete_property(FDesktop, FRoot, XCB_ATOM_RESOURCE_MANAGER);
        xcb_disconnect(FDesktop);
    }

    xcb_atom_t Intern(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FDesktop, xcb_intern_atom(FDesktop, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // Waits until the server has handled every request of the desktop's.
    void Sync() { std::free(xcb_get_input_focus_reply(FDesktop, xcb_get_input_focus(FDesktop), nullptr)); }

    xcb_window_t SelectionOwner()
    {
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(FDesktop, xcb_get_selection_owner(FDesktop, FSelection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
        std::free(reply);
        return owner;
    }

    void StartBackend()
    {
        try {
            backend = CreateX11Backend();
        } catch (const BackendError& error) {
            FAIL() << error.what();
        }
    }

    // Becomes the settings manager with this property and says so on the
    // root window, as a manager that starts while programs run does.
    void StartManager(const std::vector<std::uint8_t>& property)
    {
        FManager = xcb_generate_id(FDesktop);
        xcb_create_window(FDesktop, XCB_COPY_FROM_PARENT, FManager, FRoot, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        WriteSettings(property);
        xcb_set_selection_owner(FDesktop, FManager, FSelection, XCB_CURRENT_TIME);
        ASSERT_EQ(SelectionOwner(), FManager);
        Announce(FManager);
    }

    // Names a window that is no settings manager as the owner of the
    // selection and announces it, as any client on the display can.
    void ClaimFor(xcb_window_t owner)
    {
        xcb_set_selection_owner(FDesktop, owner, FSelection, XCB_CURRENT_TIME);
        ASSERT_EQ(SelectionOwner(), owner);
        Announce(owner);
    }

    void Announce(xcb_window_t owner)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.window = FRoot;
        event.type = FManagerAtom;
        event.format = 32;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = FSelection;
        event.data.data32[2] = owner;
        xcb_send_event(FDesktop, 0, FRoot, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
        Sync();
    }

    // Asks the server to expose the whole of a window, as uncovering it
    // would, whether or not a compositor keeps its pixels.
    void ExposeFromOutside(xcb_window_t window)
    {
        xcb_clear_area(FDesktop, 1, window, 0, 0, 0, 0);
        Sync();
    }

    xcb_window_t Root() const { return FRoot; }

    // A frame of the backend's, shown and exposed; its X window is handle
    // (XCB_NONE when it could not be found).
    NativeId ShowFrame(const char* title, xcb_window_t& handle)
    {
        WindowSpec spec;
        spec.Title = title;
        spec.ClassName = "TSmoke";
        spec.Bounds = { 40, 30, 64, 48 };
        const NativeId frame = backend->OpenWindow(spec);
        backend->Show(frame, false);
        EXPECT_TRUE(WaitFor(NativeEvent::Kind::Expose, frame)) << "the shown frame is exposed";
        handle = xcb_window_t(WindowNamed(title));
        return frame;
    }

    // The frame still takes the events it asked for: an expose asked for
    // from outside, and the pointer coming over it.
    void ExpectFrameHearsItsEvents(NativeId frame, xcb_window_t handle)
    {
        ExposeFromOutside(handle);
        EXPECT_TRUE(WaitFor(NativeEvent::Kind::Expose, frame)) << "the window is exposed";
        const gfx::Rect bounds = backend->Bounds(frame);
        ASSERT_TRUE(WarpPointer(bounds.X + 10, bounds.Y + 10));
        EXPECT_TRUE(WaitFor(NativeEvent::Kind::PointerMove, frame)) << "the pointer moves over it";
        ASSERT_TRUE(WarpPointer(0, 0));
    }

    // Names a window as the window manager's check window, on the root and
    // on itself, as a manager does; XCB_NONE takes the name away.
    void NameWindowManagerCheck(xcb_window_t window)
    {
        const xcb_atom_t check = Intern("_NET_SUPPORTING_WM_CHECK");
        if (window == XCB_NONE) {
            xcb_delete_property(FDesktop, FRoot, check);
        } else {
            xcb_change_property(FDesktop, XCB_PROP_MODE_REPLACE, FRoot, check, XCB_ATOM_WINDOW, 32, 1, &window);
            xcb_change_property(FDesktop, XCB_PROP_MODE_REPLACE, window, check, XCB_ATOM_WINDOW, 32, 1, &window);
        }
        Sync();
    }

    void WriteSettings(const std::vector<std::uint8_t>& property)
    {
        xcb_change_property(FDesktop, XCB_PROP_MODE_REPLACE, FManager, FSettingsAtom, FSettingsAtom, 8,
            std::uint32_t(property.size()), property.data());
        Sync();
    }

    void StopManager()
    {
        if (FManager == XCB_NONE)
            return;
        xcb_destroy_window(FDesktop, FManager);
        FManager = XCB_NONE;
        Sync();
    }

    void SetResources(std::string_view resources)
    {
        xcb_change_property(FDesktop, XCB_PROP_MODE_REPLACE, FRoot, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
            std::uint32_t(resources.size()), resources.data());
        Sync();
    }

    // Waits for the backend to announce changed settings.
    bool SettingsChanged() { return WaitFor(NativeEvent::Kind::SettingsChanged); }

    // Waits for an event of the kind (for the window, when one is named).
    bool WaitFor(NativeEvent::Kind kind, NativeId window = kNoWindow)
    {
        const Milliseconds deadline = backend->Now() + kPatience;
        while (backend->Now() < deadline) {
            const auto event = backend->WaitEvent(deadline - backend->Now());
            if (event && event->Type == kind && (window == kNoWindow || event->Window == window))
                return true;
        }
        return false;
    }

    static DesktopSettings Expected(int dpi, bool animations = true, std::optional<unsigned> doubleClickTime = {},
        std::optional<int> doubleClickDistance = {})
    {
        DesktopSettings settings;
        settings.DotsPerInch = dpi;
        settings.Animations = animations;
        settings.DoubleClickTime = doubleClickTime;
        settings.DoubleClickDistance = doubleClickDistance;
        return settings;
    }

    static constexpr Milliseconds kPatience { 5000 };
    std::unique_ptr<Backend> backend;

private:
    xcb_connection_t* FDesktop = nullptr;
    xcb_window_t FRoot = XCB_NONE;
    xcb_window_t FManager = XCB_NONE;
    xcb_atom_t FSelection = XCB_NONE;
    xcb_atom_t FSettingsAtom = XCB_NONE;
    xcb_atom_t FManagerAtom = XCB_NONE;
};

const std::vector<Setting> kDense { { "Xft/DPI", 192 * 1024 }, { "Gtk/EnableAnimations", 0 },
    { "Net/DoubleClickTime", 600 }, { "Net/DoubleClickDistance", 9 } };

void ExpectSettings(const DesktopSettings& actual, const DesktopSettings& expected)
{
    EXPECT_EQ(actual.DotsPerInch, expected.DotsPerInch);
    EXPECT_EQ(actual.Animations, expected.Animations);
    EXPECT_EQ(actual.DoubleClickTime, expected.DoubleClickTime);
    EXPECT_EQ(actual.DoubleClickDistance, expected.DoubleClickDistance);
}

TEST_F(X11Settings, AManagerPresentAtStartIsReadAtOnce)
{
    StartManager(XSettingsBytes(1, kDense));
    StartBackend();
    ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));
}

TEST_F(X11Settings, AManagerIsFollowedFromItsStartThroughChangesToItsEnd)
{
    StartBackend();
    ExpectSettings(backend->Settings(), Expected(96));

    StartManager(XSettingsBytes(1, kDense));
    ASSERT_TRUE(SettingsChanged()) << "the MANAGER message";
    ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));

    WriteSettings(XSettingsBytes(2, { { "Xft/DPI", 144 * 1024 }, { "Gtk/EnableAnimations", 1 } }));
    ASSERT_TRUE(SettingsChanged()) << "the rewritten property";
    ExpectSettings(backend->Settings(), Expected(144));

    // A damaged property counts as none: the defaults come back whole, not
    // mixed with what could be read before the damage.
    std::vector<std::uint8_t> damaged = XSettingsBytes(3, kDense);
    damaged[8] = 0xFF; // a count of settings far past the end
    damaged[9] = 0xFF;
    WriteSettings(damaged);
    ASSERT_TRUE(SettingsChanged()) << "the damaged property";
    ExpectSettings(backend->Settings(), Expected(96));

    WriteSettings(XSettingsBytes(4, kDense));
    ASSERT_TRUE(SettingsChanged());
    ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));
    StopManager();
    ASSERT_TRUE(SettingsChanged()) << "the manager's end";
    ExpectSettings(backend->Settings(), Expected(96));
}

TEST_F(X11Settings, ADamagedPropertyAtStartKeepsTheDefaults)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> property;
    };
    std::vector<std::uint8_t> cut = XSettingsBytes(1, kDense);
    cut.resize(cut.size() - 3);
    std::vector<std::uint8_t> longName = XSettingsBytes(1, kDense);
    longName[14] = 0xFF; // the first name's length, past the end
    std::vector<std::uint8_t> badOrder = XSettingsBytes(1, kDense);
    badOrder[0] = 7;
    const Case cases[] = {
        { "cut short", cut },
        { "name past the end", longName },
        { "unknown byte order", badOrder },
        { "zero density", XSettingsBytes(1, { { "Xft/DPI", 0 } }) },
        { "negative density", XSettingsBytes(1, { { "Xft/DPI", -96 * 1024 } }) },
        { "empty", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartManager(c.property);
        StartBackend();
        ExpectSettings(backend->Settings(), Expected(96));
        backend.reset();
        StopManager();
    }
}

// Without a manager, the Xft.dpi resource counts, and is followed while the
// program runs; a manager's density goes before it, and its absence leaves
// the resource standing.
TEST_F(X11Settings, TheXftDpiResourceIsReadAndFollowed)
{
    SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    StartBackend();
    ExpectSettings(backend->Settings(), Expected(144));

    SetResources("Xft.dpi: 120\n");
    ASSERT_TRUE(SettingsChanged());
    ExpectSettings(backend->Settings(), Expected(120));

    StartManager(XSettingsBytes(1, kDense));
    ASSERT_TRUE(SettingsChanged());
    ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));

    WriteSettings(XSettingsBytes(2, { { "Gtk/EnableAnimations", 0 } }));
    ASSERT_TRUE(SettingsChanged());
    ExpectSettings(backend->Settings(), Expected(120, false));

    StopManager();
    ASSERT_TRUE(SettingsChanged());
    SetResources("Xft.dpi: -5\n");
    ASSERT_TRUE(SettingsChanged()) << "a density that makes no sense";
    ExpectSettings(backend->Settings(), Expected(96));
}

// Any client can name any window as the owner of the settings selection.
// Neither the program's own window nor the root is a manager: the window
// goes on taking its events (a program that watched it as a manager would
// have changed its own choice of events on it), and a real manager that
// comes later is followed.
TEST_F(X11Settings, NeitherOurOwnWindowNorTheRootIsTakenForAManager)
{
    StartBackend();
    xcb_window_t handle = XCB_NONE;
    const NativeId frame = ShowFrame("x11-settings-owner", handle);
    ASSERT_NE(handle, xcb_window_t(XCB_NONE));

    struct Case {
        const char* name;
        xcb_window_t owner;
    };
    // An announcement of nothing at all leaves the server free for the
    // other clients too (it is grabbed while the owner is looked up).
    const Case cases[]
        = { { "no window at all", XCB_NONE }, { "the program's own window", handle }, { "the root window", Root() } };
    int setting = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaimFor(c.owner);
        // Asked for after the claim, so they arrive after it.
        ExpectFrameHearsItsEvents(frame, handle);
        ExpectSettings(backend->Settings(), Expected(96));

        StartManager(XSettingsBytes(std::uint32_t(setting++), kDense));
        EXPECT_TRUE(SettingsChanged()) << "a real manager that starts later";
        ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));
        StopManager();
        EXPECT_TRUE(SettingsChanged()) << "its end";
        ExpectSettings(backend->Settings(), Expected(96));
    }
}

// The same holds for the window manager's check window, which any client
// can name on the root: when the program next asks whether a manager runs,
// its own window named there is no manager's, and keeps its events.
TEST_F(X11Settings, OurOwnWindowNamedAsTheWindowManagersIsNoManager)
{
    StartBackend();
    xcb_window_t handle = XCB_NONE;
    const NativeId frame = ShowFrame("x11-wm-check", handle);
    ASSERT_NE(handle, xcb_window_t(XCB_NONE));

    NameWindowManagerCheck(handle);
    // Exposed after the change, so the program has heard of the change once
    // it hears of the expose; then it asks whether a manager runs.
    ExposeFromOutside(handle);
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose, frame));
    backend->Activate(frame);
    ExpectFrameHearsItsEvents(frame, handle);
    NameWindowManagerCheck(XCB_NONE);
}

// The root named before the program starts is no manager either, and the
// real one that comes later is followed.
TEST_F(X11Settings, TheRootNamedBeforeTheStartIsNoManager)
{
    ClaimFor(Root());
    StartBackend();
    ExpectSettings(backend->Settings(), Expected(96));
    StartManager(XSettingsBytes(1, kDense));
    ASSERT_TRUE(SettingsChanged());
    ExpectSettings(backend->Settings(), Expected(192, false, 600, 9));
}

} // namespace
} // namespace backend
