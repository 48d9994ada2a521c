// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The handler types of the library's events.

#include "platform/win32/Types.h"
#include "vcl/Object.h"
#include "vcl/Set.h"

#include <functional>
#include <variant>

namespace vcl {

/// The mouse button a press or release is of.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
/// A modifier key or mouse button held during an event, or ssDouble for the second press of a
/// double click.
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
/// The modifier keys and mouse buttons held during an event.
using TShiftState = TSet<TShiftStateFlag>;

/// The handler types of the library's events besides TNotifyEvent: mouse presses and releases
/// (the button and the position in the sender's client area), pointer moves (the position), and
/// keys (the virtual key, which the handler may set to 0 to swallow the key).
///@{
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
///@}

/// A handler of any of those types, or none: what a stored description names
/// for an event and what an event property is read and written as. An event
/// takes only a handler of its own type.
using TMethod = std::variant<std::monostate, TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyEvent>;

} // namespace vcl
