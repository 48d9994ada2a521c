#include "platform/backend/x11/X11Private.h"

#include <cmath>

// The desktop's settings on X11: the XSETTINGS manager's property, else the
// Xft.dpi X resource, else the defaults. Everything is read at connection,
// its requests sent among the start-up's others and their answers taken
// after those of later requests, and then followed by events: the manager rewrites its property (or
// goes away, or a new one announces itself on the root window), and the
// root window's resources change.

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
    FSettingsOwner = reply ? ::Window(reply->owner) : None;
    free(reply);
    if (FSettingsOwner != None) {
        const std::uint32_t mask = StructureNotifyMask | PropertyChangeMask;
        xcb_change_window_attributes(connection, xcb_window_t(FSettingsOwner), XCB_CW_EVENT_MASK, &mask);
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

[[gnu::hot]] bool X11Backend::TranslateSettingsEvent(const XEvent& event)
{
    if (FSettingsOwner != None && event.xany.window == FSettingsOwner) {
        if (event.type == PropertyNotify && event.xproperty.atom == FAtoms.XSettingsSettings) {
            RequestXSettings();
            TakeXSettings();
            UpdateSettings(true);
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == FSettingsOwner) {
            // The manager is gone; a new one will announce itself.
            FSettingsOwner = None;
            FXSettings.reset();
            UpdateSettings(true);
        }
        return true;
    }
    if (event.xany.window != FRoot)
        return false;
    if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
        ReadResources();
        UpdateSettings(true);
    } else if (event.type == ClientMessage && event.xclient.message_type == FAtoms.Manager && event.xclient.format == 32
        && Atom(event.xclient.data.l[1]) == FAtoms.XSettingsSelection) {
        FindSettingsManager();
        UpdateSettings(true);
    }
    return true;
}

} // namespace backend::x11
