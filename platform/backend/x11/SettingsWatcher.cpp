// SPDX-License-Identifier: MIT

#include "platform/backend/x11/SettingsWatcher.h"

#include "platform/backend/x11/Properties.h"

#include <cmath>
#include <cstdio>

namespace backend::x11 {

namespace {

// A property larger than this is not a desktop's settings; it is ignored
// rather than read in parts.
constexpr std::uint32_t kMaxPropertyLongs = 64 * 1024;

bool DiagnosticsWanted()
{
    const char* value = std::getenv("NIMBO_DEBUG");
    return value && *value && std::string_view(value) != "0";
}

} // namespace

SettingsWatcher::SettingsWatcher(Connection& connection, const Atoms& atoms)
    : FConnection(connection)
    , FAtoms(atoms)
{
}

void SettingsWatcher::RequestResources()
{
    // The root window tells of changed resources (PropertyNotify) and of a
    // settings manager that starts later (the MANAGER client message, sent
    // with StructureNotify).
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConnection.Xcb(), FConnection.Root(), XCB_CW_EVENT_MASK, &mask);
    FResourcesRequest = xcb_get_property(
        FConnection.Xcb(), 0, FConnection.Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kMaxPropertyLongs)
                            .sequence;
}

void SettingsWatcher::TakeResources()
{
    if (!FResourcesRequest)
        return;
    const auto bytes = TakeProperty<std::uint8_t>(FConnection.Xcb(), *FResourcesRequest, XCB_ATOM_STRING, true);
    FResourcesRequest.reset();
    FResourceDpi = bytes ? ParseXftDpi(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                         : std::nullopt;
}

void SettingsWatcher::ReadResources()
{
    FResourcesRequest = xcb_get_property(
        FConnection.Xcb(), 0, FConnection.Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kMaxPropertyLongs)
                            .sequence;
    TakeResources();
}

void SettingsWatcher::RequestOwner()
{
    // With the server grabbed the owner cannot go between our asking and our
    // listening to it, so its end is never missed. Only the requests go out
    // here; the answers are taken once other requests of the start have
    // waited for theirs.
    xcb_connection_t* xcb = FConnection.Xcb();
    xcb_grab_server(xcb);
    FOwnerRequest = xcb_get_selection_owner(xcb, FAtoms.XSettingsSelection).sequence;
}

void SettingsWatcher::TakeOwner()
{
    TakeResources();
    if (!FOwnerRequest)
        return;
    xcb_connection_t* xcb = FConnection.Xcb();
    ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner_cookie_t { *FOwnerRequest }, nullptr));
    FOwnerRequest.reset();
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    // Any client can name any window as the owner. Watching one of our own
    // windows as the manager would replace the events we chose on it and
    // take its events for the manager's, and the root is watched for other
    // things already: neither is a manager, and there is none until a real
    // one announces itself.
    const xcb_setup_t& setup = FConnection.Setup();
    FOwner = IsManagerWindow(owner, FConnection.Root(), setup.resource_id_base, setup.resource_id_mask) ? owner : 0;
    if (FOwner != 0) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(xcb, owner, XCB_CW_EVENT_MASK, &mask);
    } else if (owner != XCB_NONE && DiagnosticsWanted()) {
        std::fprintf(stderr, "nimbo: the XSETTINGS selection's owner 0x%x is %s, not a manager; ignored\n",
            unsigned(owner), owner == FConnection.Root() ? "the root window" : "a window of this program");
    }
    xcb_ungrab_server(xcb);
    RequestXSettings();
}

void SettingsWatcher::RequestXSettings()
{
    if (FOwner == 0)
        return;
    FXSettingsRequest = xcb_get_property(
        FConnection.Xcb(), 0, FOwner, FAtoms.XSettingsSettings, FAtoms.XSettingsSettings, 0, kMaxPropertyLongs)
                            .sequence;
}

void SettingsWatcher::TakeSettings()
{
    FXSettings.reset();
    if (!FXSettingsRequest)
        return;
    // A manager that went away in between gives an error instead of a
    // reply: then there is simply nothing to read. Damaged settings are
    // ignored as a whole: the resources and defaults stand.
    const auto bytes
        = TakeProperty<std::uint8_t>(FConnection.Xcb(), *FXSettingsRequest, FAtoms.XSettingsSettings, true);
    FXSettingsRequest.reset();
    if (bytes)
        FXSettings = ParseXSettings(std::span(bytes->data(), bytes->size()));
    if (!FXSettings && DiagnosticsWanted())
        std::fprintf(stderr, "nimbo: the XSETTINGS manager's settings are unreadable; ignored\n");
}

bool SettingsWatcher::Update()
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
    const bool changed = !(settings == FSettings);
    FSettings = settings;
    return changed;
}

SettingsWatcher::Outcome SettingsWatcher::Handle(const xcb_generic_event_t& event)
{
    using Kind = SettingsEventFacts::Kind;
    SettingsEventFacts facts;
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        facts = { Kind::PropertyChanged, e.window, e.atom };
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        facts = { Kind::Destroyed, e.window };
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
        facts = { Kind::Message, e.window, e.type, e.format, e.data.data32[1] };
        break;
    }
    default:
        return Outcome::NotOurs;
    }
    const SettingsWatch watch { FConnection.Root(), FOwner, FAtoms.XSettingsSettings, FAtoms.XSettingsSelection,
        FAtoms.Manager, XCB_ATOM_RESOURCE_MANAGER };
    switch (ClassifySettingsEvent(watch, facts)) {
    case SettingsEvent::NotOurs:
        return Outcome::NotOurs;
    case SettingsEvent::SettingsRewritten:
        RequestXSettings();
        TakeSettings();
        break;
    case SettingsEvent::ManagerGone:
        // A new manager will announce itself.
        FOwner = 0;
        FXSettings.reset();
        break;
    case SettingsEvent::ManagerAnnounced:
        RequestOwner();
        TakeOwner();
        TakeSettings();
        // Without a manager to read from nothing has waited for a reply
        // since the ungrab, which would stay in the buffer until the next
        // wait, every other client of the display frozen meanwhile.
        FConnection.Flush();
        break;
    case SettingsEvent::ResourcesChanged:
        ReadResources();
        break;
    }
    return Update() ? Outcome::Changed : Outcome::Handled;
}

} // namespace backend::x11
