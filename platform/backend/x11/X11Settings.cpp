#include "platform/backend/x11/X11Private.h"

#include <cmath>

// The desktop's settings on X11: the XSETTINGS manager's property, else the
// Xft.dpi X resource, else the defaults. Everything is read at connection,
// with requests that the start-up makes anyway or that cost one round trip
// each, and then followed by events: the manager rewrites its property (or
// goes away, or a new one announces itself on the root window), and the
// root window's resources change.

namespace backend::x11 {

namespace {

// A property larger than this is not a desktop's settings; it is ignored
// rather than read in parts.
constexpr long kMaxPropertyLongs = 64 * 1024;

// The bytes of a format-8 property of the given type; nothing when the window
// or the property is missing, has another type or format, or is too large.
std::optional<std::vector<std::uint8_t>> ReadBytes(Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The reply carries any error at once, so the trap needs no extra sync:
    // a window that went away in between is simply not read.
    XErrorTrap trap(display);
    const int status = XGetWindowProperty(display, window, property, 0, kMaxPropertyLongs, False, type, &actualType,
        &actualFormat, &items, &remaining, &data);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (status == Success && data && actualType == type && actualFormat == 8 && remaining == 0)
        bytes.emplace(data, data + items);
    if (data)
        XFree(data);
    return bytes;
}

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
    FindSettingsManager();
    UpdateSettings(false);
}

void X11Backend::FindSettingsManager()
{
    // With the server grabbed the owner cannot go between our asking and our
    // listening to it, so its end is never missed.
    XGrabServer(FDisplay);
    FSettingsOwner = XGetSelectionOwner(FDisplay, FAtoms.XSettingsSelection);
    if (FSettingsOwner != None)
        XSelectInput(FDisplay, FSettingsOwner, StructureNotifyMask | PropertyChangeMask);
    XUngrabServer(FDisplay);
    ReadXSettings();
}

void X11Backend::ReadXSettings()
{
    FXSettings.reset();
    if (FSettingsOwner == None)
        return;
    const auto bytes = ReadBytes(FDisplay, FSettingsOwner, FAtoms.XSettingsSettings, FAtoms.XSettingsSettings);
    // Damaged settings are ignored as a whole: what the manager publishes
    // then counts as nothing, and the resources and defaults stand.
    if (bytes)
        FXSettings = ParseXSettings(*bytes);
    if (!FXSettings && DiagnosticsWanted())
        std::fprintf(stderr, "nimbo: the XSETTINGS manager's settings are unreadable; ignored\n");
}

void X11Backend::ReadResources()
{
    const auto bytes = ReadBytes(FDisplay, FRoot, XA_RESOURCE_MANAGER, XA_STRING);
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
    if (FSettingsOwner != None && event.xany.window == FSettingsOwner) {
        if (event.type == PropertyNotify && event.xproperty.atom == FAtoms.XSettingsSettings) {
            ReadXSettings();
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
