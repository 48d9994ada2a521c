// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: the keyboard through the XKB extension and
// xkbcommon. At the start only detectable auto-repeat is asked for (its
// requests go out with the start's others, their answers taken later); the
// keymap is read with the first key that needs it, and read again when the
// server announces a new keyboard or a new map. The state (modifiers, the
// layout) follows the server's StateNotify events.

#include "platform/backend/x11/Connection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace backend::x11 {

class Keyboard {
public:
    explicit Keyboard(Connection& connection);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The extension's query goes out with the start's first batch; the
    // request for detectable auto-repeat with the second; its answer is
    // taken with the third.
    void Prefetch();
    void Request();
    void Take();
    // Whether the server tells an auto-repeat by presses alone (no release
    // in between).
    bool DetectableRepeat() const { return FDetectableRepeat; }

    // The key's own symbol in the current layout, before any modifier:
    // it names the key as a virtual-key code does. Only the keypad depends
    // on NumLock (numLock: the core state's Mod2 is set).
    std::uint32_t UnshiftedKeysym(std::uint8_t keycode, bool numLock);
    // The symbol with the modifiers applied, the text it types (UTF-8) and
    // the symbol's name, for assistive technology.
    struct Typed {
        std::uint32_t Keysym = 0;
        std::string Text;
        std::string Name;
    };
    Typed Describe(std::uint8_t keycode);
    // Takes the extension's events (a new keyboard or map, a change of
    // state); false for any other event.
    bool Handle(const xcb_generic_event_t& event);

private:
    bool Ensure();
    void Load();
    void Unload();

    Connection& FConnection;
    std::uint8_t FFirstEvent = 0; // the extension's first event code, 0 without it
    bool FPresent = false;
    bool FDetectableRepeat = false;
    std::optional<unsigned> FFlagsRequest;
    bool FLoadTried = false;
    std::int32_t FDevice = -1;
    xkb_context* FContext = nullptr;
    xkb_keymap* FKeymap = nullptr;
    xkb_state* FState = nullptr;
};

} // namespace backend::x11
