// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Object.h"
#include "vcl/Set.h"

#include <functional>
#include <variant>

namespace vcl {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

// The handler types of the library's events besides TNotifyEvent.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;

// A handler of any of those types, or none: what a stored description names
// for an event and what an event property is read and written as. An event
// takes only a handler of its own type.
using TMethod = std::variant<std::monostate, TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyEvent>;

} // namespace vcl
