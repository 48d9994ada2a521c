// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Private.h"

#include <cmath>

// The desktop's settings on X11: the XSETTINGS manager's property, else the
// Xft.dpi X resource, else the defaults. Everything is read at connection,
// its requests sent among the start-up's others and their answers taken
// after those of later requests, and then followed by events: the manager rewrites its property (or
// goes away, or a new one announces itself on the root window), and the
// root window's resources change. Only those events are taken here; every
// other one, on the manager's window and the root's too, goes on to the
// window code.

namespace backend::x11 {

namespace {

// A property larger than this is not a desktop's settings; it is ignored
// rather than read in parts.
constexpr std::uint32_t kMaxPropertyLongs = 64 * 1024;

} // namespace

void X11Backend::StartSettings()
{
    // The root window tells of changed resources (PropertyNotify) and of a
    // settings manager that starts later (the MANAGER client message, sent
    // with StructureNotify).
    XSelectInput(FDisplay, FRoot, PropertyChangeMask | StructureNotifyMask);
    // Xlib read the resources when it opened the display: no request needed.
    const char* resources = XResourceManagerString(FDisplay);
    FResourceDpi = resources ? ParseXftDpi(resources) : std::nullopt;
    RequestSettingsOwner();
}

void X11Backend::RequestSettingsOwner()
{
    // With the server grabbed the owner cannot go between our asking and our
    // listening to it, so its end is never missed. Only the requests go out
    // here; the answers are taken once other requests of the start-up have
    // waited for theirs, so they cost no round trip of their own.
    xcb_connection_t* connection = XGetXCBConnection(FDisplay);
    xcb_grab_server(connection);
    FSettingsOwnerRequest = xcb_get_selection_owner(connection, xcb_atom_t(FAtoms.XSettingsSelection)).sequence;
}

void X11Backend::TakeSettingsOwner()
{
    if (!FSettingsOwnerRequest)
        return;
    xcb_connection_t* connection = XGetXCBConnection(FDisplay);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner_cookie_t { *FSettingsOwnerRequest }, nullptr);
    FSettingsOwnerRequest.reset();
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    free(reply);
    // Any client can name any window as the owner. Watching one of our own
    // windows as the manager would replace the events we chose on it and
    // take its events for the manager's, and the root is watched for other
    // things already: neither is a manager, and there is none until a real
    // one announces itself.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    FSettingsOwner = IsManagerWindow(owner, std::uint32_t(FRoot), setup->resource_id_base, setup->resource_id_mask)
        ? ::Window(owner)
        : None;
    if (FSettingsOwner != None) {
        const std::uint32_t mask = StructureNotifyMask | PropertyChangeMask;
        xcb_change_window_attributes(connection, owner, XCB_CW_EVENT_MASK, &mask);
    } else if (owner != XCB_NONE && DiagnosticsWanted()) {
        std::fprintf(stderr, "nimbo: the XSETTINGS selection's owner 0x%x is %s, not a manager; ignored\n",
            unsigned(owner), ::Window(owner) == FRoot ? "the root window" : "a window of this program");
    }
    xcb_ungrab_server(connection);
    RequestXSettings();
}

void X11Backend::RequestXSettings()
{
    if (FSettingsOwner == None)
        return;
    const xcb_atom_t settings = xcb_atom_t(FAtoms.XSettingsSettings);
    FXSettingsRequest = xcb_get_property(
        XGetXCBConnection(FDisplay), 0, xcb_window_t(FSettingsOwner), settings, settings, 0, kMaxPropertyLongs)
                            .sequence;
}

void X11Backend::TakeXSettings()
{
    FXSettings.reset();
    if (!FXSettingsRequest)
        return;
    // A manager that went away in between gives an error instead of a reply:
    // then there is simply nothing to read.
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(XGetXCBConnection(FDisplay), xcb_get_property_cookie_t { *FXSettingsRequest }, &error);
    FXSettingsRequest.reset();
    // Damaged settings are ignored as a whole: what the manager publishes
    // then counts as nothing, and the resources and defaults stand.
    if (reply && reply->type == FAtoms.XSettingsSettings && reply->format == 8 && reply->bytes_after == 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        FXSettings = ParseXSettings(std::span(bytes, std::size_t(xcb_get_property_value_length(reply))));
    }
    free(reply);
    free(error);
    if (!FXSettings && DiagnosticsWanted())
        std::fprintf(stderr, "nimbo: the XSETTINGS manager's settings are unreadable; ignored\n");
}

void X11Backend::FindSettingsManager()
{
    RequestSettingsOwner();
    TakeSettingsOwner();
    TakeXSettings();
    // Without a manager to read from nothing has waited for a reply since
    // the ungrab, which would stay in the buffer until the next wait, every
    // other client of the display frozen meanwhile.
    xcb_flush(XGetXCBConnection(FDisplay));
}

void X11Backend::ReadResources()
{
    const auto bytes
        = ReadProperty<std::uint8_t>(FDisplay, FRoot, XA_RESOURCE_MANAGER, XA_STRING, kMaxPropertyLongs, true);
    FResourceDpi = bytes ? ParseXftDpi(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                         : std::nullopt;
}

void X11Backend::UpdateSettings(bool announce)
{
    DesktopSettings settings;
    const char* source = "default";
    if (FXSettings && FXSettings->DotsPerInchTimes1024) {
        settings.DotsPerInch = int(std::lround(*FXSettings->DotsPerInchTimes1024 / 1024.0));
        source = "XSETTINGS Xft/DPI";
    } else if (FResourceDpi) {
        settings.DotsPerInch = int(std::lround(*FResourceDpi));
        source = "resource Xft.dpi";
    }
    if (FXSettings) {
        settings.Animations = FXSettings->EnableAnimations.value_or(true);
        if (FXSettings->DoubleClickTime)
            settings.DoubleClickTime = unsigned(*FXSettings->DoubleClickTime);
        settings.DoubleClickDistance = FXSettings->DoubleClickDistance;
    }
    if (DiagnosticsWanted())
        std::fprintf(stderr, "nimbo: desktop settings: %d dpi (%s), animations %s\n", settings.DotsPerInch, source,
            settings.Animations ? "on" : "off");
    if (settings == FSettings && announce)
        return;
    FSettings = settings;
    if (announce) {
        NativeEvent native;
        native.Type = NativeEvent::Kind::SettingsChanged;
        Push(native);
    }
}

bool X11Backend::TranslateSettingsEvent(const XEvent& event)
{
    using Kind = SettingsEventFacts::Kind;
    SettingsEventFacts facts;
    switch (event.type) {
    case PropertyNotify:
        facts = { Kind::PropertyChanged, std::uint32_t(event.xproperty.window), std::uint32_t(event.xproperty.atom) };
        break;
    case DestroyNotify:
        facts = { Kind::Destroyed, std::uint32_t(event.xdestroywindow.window) };
        break;
    case ClientMessage:
        facts = { Kind::Message, std::uint32_t(event.xclient.window), std::uint32_t(event.xclient.message_type),
            event.xclient.format, std::uint32_t(event.xclient.data.l[1]) };
        break;
    default:
        return false;
    }
    const SettingsWatch watch { std::uint32_t(FRoot), std::uint32_t(FSettingsOwner),
        std::uint32_t(FAtoms.XSettingsSettings), std::uint32_t(FAtoms.XSettingsSelection),
        std::uint32_t(FAtoms.Manager), std::uint32_t(XA_RESOURCE_MANAGER) };
    switch (ClassifySettingsEvent(watch, facts)) {
    case SettingsEvent::NotOurs:
        return false;
    case SettingsEvent::SettingsRewritten:
        RequestXSettings();
        TakeXSettings();
        break;
    case SettingsEvent::ManagerGone:
        // A new manager will announce itself.
        FSettingsOwner = None;
        FXSettings.reset();
        break;
    case SettingsEvent::ManagerAnnounced:
        FindSettingsManager();
        break;
    case SettingsEvent::ResourcesChanged:
        ReadResources();
        break;
    }
    UpdateSettings(true);
    return true;
}

} // namespace backend::x11
