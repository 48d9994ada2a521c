// SPDX-License-Identifier: MIT

#include "vcl/Persistent.h"

#include "vcl/Exceptions.h"
#include "vcl/TypeInfo.h"

namespace vcl {

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info("TPersistent", &TObject::StaticClassInfo());
    return info;
}

void TPersistent::Assign(const TPersistent* source)
{
    // AssignError throws, so source is not null below.
    if (!source)
        AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* destination) const
{
    // Ends the exchange that Assign began: neither side knew the other. Calling it on the
    // destination makes the message name the source first and the destination second.
    destination->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const
{
    const std::string sourceName = source ? source->ClassName() : "nil";
    throw EConvertError(Format(message::AssignError, { sourceName, ClassName() }));
}

} // namespace vcl
