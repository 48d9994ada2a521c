// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Object.h"

namespace vcl {

// An object whose state can be copied from another (Assign) and stored.
class TPersistent : public TObject {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // Takes over the state of source; a source the class does not know how to
    // take (null included) raises EConvertError "Cannot assign a ... to a ...".
    virtual void Assign(const TPersistent* source);

protected:
    // Asked by Assign when the destination does not know the source: the
    // source may know how to copy itself into destination.
    virtual void AssignTo(TPersistent* destination) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

} // namespace vcl
