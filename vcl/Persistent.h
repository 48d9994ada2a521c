// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Objects whose state can be copied and stored.

#include "vcl/Object.h"

namespace vcl {

/// An object whose state can be copied from another (Assign) and stored.
class TPersistent : public TObject {
public:
    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    /// The class information of the object's run-time class.
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// Takes over the state of source; a source the class does not know how to
    /// take (null included) raises EConvertError "Cannot assign a ... to a ...".
    virtual void Assign(const TPersistent* source);

protected:
    /// Asked by Assign when the destination does not know the source: the
    /// source may know how to copy itself into destination.
    virtual void AssignTo(TPersistent* destination) const;
    /// Raises the EConvertError that Assign raises for a source it cannot take.
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

} // namespace vcl
