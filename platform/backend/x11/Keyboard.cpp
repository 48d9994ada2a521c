// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Keyboard.h"

#include "platform/backend/keys/KeyTable.h"

// xcb's header of the keyboard extension names a field "explicit", which is a
// keyword of C++; it is renamed while the header is read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wkeyword-macro"
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#pragma GCC diagnostic pop
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <dlfcn.h>

#include <algorithm>

namespace backend::x11 {

namespace {

// Turns X keycodes into key symbols, text and names, using the XKB extension for events and
// xkbcommon for the keymap. Setup is split so that requests go out early: Prefetch, then Request,
// then Take for the answer about key repeat. The keymap is loaded by the first lookup, through
// Ensure, and Handle keeps it current from the server's events. Request has to run before that
// first lookup, because Load needs FPresent and Ensure tries only once. FKeymap and FState are
// dropped together by Unload and rebuilt by Load.
constexpr std::uint16_t kKeyboardEvents
    = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
// The parts of the map whose change should raise a MapNotify.
constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
    | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
    | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;

// xkbcommon's X11 part reads a keymap from the server. It is loaded with the
// first key that needs a keymap, not linked: a program's start pays nothing
// for it, and one that never sees a key never loads it.
struct X11Part {
    // decltype takes the signatures from the header, so the pointers match the declarations
    // although nothing is linked.
    decltype(&xkb_x11_get_core_keyboard_device_id) DeviceId = nullptr;
    decltype(&xkb_x11_keymap_new_from_device) Keymap = nullptr;
    decltype(&xkb_x11_state_new_from_device) State = nullptr;
};

const X11Part* LoadX11Part()
{
    // Runs once per process, and a failure is remembered as well. The library is never closed, so
    // the pointers stay valid.
    static const X11Part part = [] {
        X11Part loaded;
        void* library = dlopen("libxkbcommon-x11.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return loaded;
        loaded.DeviceId
            = reinterpret_cast<decltype(loaded.DeviceId)>(dlsym(library, "xkb_x11_get_core_keyboard_device_id"));
        loaded.Keymap = reinterpret_cast<decltype(loaded.Keymap)>(dlsym(library, "xkb_x11_keymap_new_from_device"));
        loaded.State = reinterpret_cast<decltype(loaded.State)>(dlsym(library, "xkb_x11_state_new_from_device"));
        return loaded;
    }();
    // All three functions or none: a library lacking one counts as absent, and callers need only
    // test for null.
    return part.DeviceId && part.Keymap && part.State ? &part : nullptr;
}

} // namespace

Keyboard::Keyboard(Connection& connection)
    : FConnection(connection)
{
}

Keyboard::~Keyboard()
{
    Unload();
    // Reloads keep the context and Unload leaves it alone, so it is released here. It is null when
    // no load got that far.
    if (FContext)
        xkb_context_unref(FContext);
}

void Keyboard::Prefetch()
{
    // Sends the query without waiting, so Request may find the answer already there instead of
    // paying a round trip.
    xcb_prefetch_extension_data(FConnection.Xcb(), &xcb_xkb_id);
}

void Keyboard::Request()
{
    xcb_connection_t* xcb = FConnection.Xcb();
    // Waits if the answer is still on its way. The reply belongs to xcb's cache and must not be
    // freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_xkb_id);
    FPresent = extension && extension->present;
    if (!FPresent)
        return;
    FFirstEvent = extension->first_event;
    // The extension is used before anything else of it; both requests go
    // out at once, and only the second's answer is waited for.
    xcb_discard_reply(
        xcb, xcb_xkb_use_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION).sequence);
    // The flag is given both as the bit to change and as its new value, which turns it on. A held
    // key then repeats as presses without releases between them. The sequence number is kept so
    // that Take can fetch the reply later.
    FFlagsRequest = xcb_xkb_per_client_flags(xcb, XCB_XKB_ID_USE_CORE_KBD,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                        .sequence;
}

void Keyboard::Take()
{
    // Empty when the extension is absent or the answer was already taken; a reply can be fetched
    // only once.
    if (!FFlagsRequest)
        return;
    ReplyPtr<xcb_xkb_per_client_flags_reply_t> reply(xcb_xkb_per_client_flags_reply(
        FConnection.Xcb(), xcb_xkb_per_client_flags_cookie_t { *FFlagsRequest }, nullptr));
    FFlagsRequest.reset();
    // The server must both know the flag and report it as on. A failed request gives no reply and
    // counts as off.
    FDetectableRepeat = reply && (reply->supported & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT)
        && (reply->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
}

bool Keyboard::Ensure()
{
    if (!FLoadTried) {
        // Set before loading, so a failed load is not repeated with every key.
        FLoadTried = true;
        Load();
    }
    return FState != nullptr;
}

void Keyboard::Load()
{
    xcb_connection_t* xcb = FConnection.Xcb();
    const X11Part* x11 = FPresent ? LoadX11Part() : nullptr;
    if (!x11)
        return;
    // The keymap comes from the server, so the context needs neither include paths nor environment
    // settings.
    if (!FContext)
        FContext
            = xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!FContext)
        return;
    // Done once; a reload from Handle already has its device and event selection. Events are
    // selected before the keymap is read, so a change made in between arrives as an event instead
    // of being missed.
    if (FDevice < 0) {
        FDevice = x11->DeviceId(xcb);
        if (FDevice < 0)
            return;
        // Told of a new keyboard, a new map and every change of state.
        xcb_xkb_select_events(
            xcb, std::uint16_t(FDevice), kKeyboardEvents, 0, kKeyboardEvents, kMapParts, kMapParts, nullptr);
    }
    FKeymap = x11->Keymap(FContext, xcb, FDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // Without a keymap FState stays null, and Ensure then reports false.
    if (FKeymap)
        FState = x11->State(FKeymap, xcb, FDevice);
}

void Keyboard::Unload()
{
    if (FState)
        xkb_state_unref(FState);
    if (FKeymap)
        xkb_keymap_unref(FKeymap);
    // Cleared because the next Load may fail; lookups then see null instead of a released object.
    FState = nullptr;
    FKeymap = nullptr;
}

std::uint32_t Keyboard::UnshiftedKeysym(std::uint8_t keycode, bool numLock)
{
    if (!Ensure())
        return 0;
    // The layout comes from the current state, so a switch of layout group takes effect here,
    // while the levels below ignore Shift.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(FState, keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return 0;
    const xkb_keysym_t* symbols = nullptr;
    const auto symbolAt = [&](xkb_level_index_t level) -> std::uint32_t {
        // A level may hold several symbols; the first is used, and 0 stands for none.
        return xkb_keymap_key_get_syms_by_level(FKeymap, keycode, layout, level, &symbols) > 0 ? symbols[0] : 0;
    };
    std::uint32_t keysym = symbolAt(0);
    // A keypad key commonly has KP_Home at level 0 and KP_7 at level 1; NumLock then selects KP_7.
    // If level 1 holds no keypad symbol, the level 0 symbol stays.
    if (numLock && keys::IsKeypadKeysym(keysym)) {
        const std::uint32_t numeric = symbolAt(1);
        if (keys::IsKeypadKeysym(numeric))
            keysym = numeric;
    }
    return keysym;
}

Keyboard::Typed Keyboard::Describe(std::uint8_t keycode)
{
    Typed typed;
    if (!Ensure())
        return typed;
    // Unlike UnshiftedKeysym, this applies the current modifiers: the A key with Shift gives "A".
    typed.Keysym = xkb_state_key_get_one_sym(FState, keycode);
    char text[64] = {};
    const int length = xkb_state_key_get_utf8(FState, keycode, text, sizeof text);
    // The returned length is what the whole text needs, even if it was cut to fit, so it is
    // limited to the 63 bytes before the NUL.
    if (length > 0)
        typed.Text.assign(text, std::size_t(std::min<int>(length, int(sizeof text) - 1)));
    char name[64] = {};
    // NoSymbol is skipped because xkbcommon has a name for it too, which would pass for a real
    // key.
    if (typed.Keysym != XKB_KEY_NoSymbol && xkb_keysym_get_name(typed.Keysym, name, sizeof name) > 0)
        typed.Name = name;
    return typed;
}

bool Keyboard::Handle(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if (!FPresent || (event.response_type & 0x7F) != FFirstEvent)
        return false;
    // The extension's events share one code; the kind is in the next byte.
    switch (event.pad0) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event);
        // Only new keycodes make the keymap stale. Before the first load there is nothing to
        // refresh, and the first lookup will read the current map anyway.
        if (notify.deviceID == FDevice && (notify.changed & XCB_XKB_NKN_DETAIL_KEYCODES) && FKeymap) {
            Unload();
            Load();
        }
        break;
    }
    case XCB_XKB_MAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(event);
        if (notify.deviceID == FDevice && FKeymap) {
            Unload();
            Load();
        }
        break;
    }
    case XCB_XKB_STATE_NOTIFY: {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // The server sends the complete modifier and group state, which replaces the old one; key
        // presses need not be tracked here.
        if (state.deviceID == FDevice && FState)
            xkb_state_update_mask(FState, state.baseMods, state.latchedMods, state.lockedMods,
                xkb_layout_index_t(state.baseGroup), xkb_layout_index_t(state.latchedGroup), state.lockedGroup);
        break;
    }
    default:
        break;
    }
    // Kinds that changed nothing also count as handled, since the event code belongs to the
    // extension.
    return true;
}

} // namespace backend::x11
