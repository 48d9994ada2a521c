// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Forward.h"

#include <functional>
#include <string>

namespace vcl {

// A message record as the class library dispatches it: the number, the two
// parameters and the result, which starts at zero.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// A notification handler: a callback bound to an object, given the sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

// The root of every class of the library: run-time class name, class
// information for streaming, and message dispatch.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The name of the object's run-time class, without namespaces: a class
    // derived from another reports its own name.
    std::string ClassName() const;
    bool ClassNameIs(std::string_view name) const { return ClassName() == name; }

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    bool InheritsFrom(const TClassInfo& info) const;

    // Hands a message to the handler of its number; classes override this with
    // a switch and pass what they do not handle to their base. What nobody
    // handles ends in DefaultHandler.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);
};

} // namespace vcl
