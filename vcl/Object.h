// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The root class of the library and the message record it dispatches.

#include "platform/win32/Types.h"
#include "vcl/Forward.h"

#include <functional>
#include <string>

/// The class library: components, controls, forms, graphics objects, streams
/// and exceptions, in the shape of the classic Windows visual component library.
namespace vcl {

/// A message record as the class library dispatches it: the number, the two
/// parameters and the result, which starts at zero.
struct TMessage {
    /// The message number (a WM_*, CM_* or CN_* value).
    UINT Msg = 0;
    /// The first parameter, as the window system packs it.
    WPARAM WParam = 0;
    /// The second parameter, as the window system packs it.
    LPARAM LParam = 0;
    /// What the handler answers; the sender gets it back.
    LRESULT Result = 0;
};

/// A notification handler: a callback bound to an object, given the sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

/// The root of every class of the library: run-time class name, class
/// information for streaming, and message dispatch.
class TObject {
public:
    /// Makes an object; objects are never copied.
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    /// Destroys the object; classes free what they own here.
    virtual ~TObject() = default;

    /// The name of the object's run-time class, without namespaces: a class
    /// derived from another reports its own name.
    std::string ClassName() const;
    /// Whether ClassName() is exactly name (letter case counts).
    bool ClassNameIs(std::string_view name) const { return ClassName() == name; }

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    /// The class information of the object's run-time class.
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    /// Whether the object's class is the class of info or derives from it.
    bool InheritsFrom(const TClassInfo& info) const;

    /// Hands a message to the handler of its number; classes override this with
    /// a switch and pass what they do not handle to their base. What nobody
    /// handles ends in DefaultHandler.
    virtual void Dispatch(TMessage& message);
    /// Handles a message that no Dispatch handled: here nothing happens; a
    /// windowed control hands it to DefWindowProcA.
    virtual void DefaultHandler(TMessage& message);
};

} // namespace vcl
