// SPDX-License-Identifier: MIT

#include "vcl/SizeConstraints.h"

#include "vcl/TypeInfo.h"

namespace vcl {

// Publishes four size limits as integer properties and clamps widths and heights to them. The
// class information is built once, on the first call, and linked to that of TPersistent. Clamping
// just returns a number, and a changed limit notifies nothing, so callers must apply the result
// themselves.
const TClassInfo& TSizeConstraints::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using C = TSizeConstraints;
        TClassInfo i("TSizeConstraints", &TPersistent::StaticClassInfo());
        i.Add(prop::Integer<C>("MaxHeight", &C::MaxHeight, &C::SetMaxHeight, 0));
        i.Add(prop::Integer<C>("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0));
        i.Add(prop::Integer<C>("MinHeight", &C::MinHeight, &C::SetMinHeight, 0));
        i.Add(prop::Integer<C>("MinWidth", &C::MinWidth, &C::SetMinWidth, 0));
        return i;
    }();
    return info;
}

int TSizeConstraints::ConstrainWidth(int width) const
{
    if (FMaxWidth > 0 && width > FMaxWidth)
        width = FMaxWidth;
    // The minimum is applied last, so it wins when the limits conflict: with maximum 50 and
    // minimum 80, a width of 60 becomes 50 and then 80.
    if (FMinWidth > 0 && width < FMinWidth)
        width = FMinWidth;
    return width;
}

int TSizeConstraints::ConstrainHeight(int height) const
{
    if (FMaxHeight > 0 && height > FMaxHeight)
        height = FMaxHeight;
    if (FMinHeight > 0 && height < FMinHeight)
        height = FMinHeight;
    return height;
}

void TSizeConstraints::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TSizeConstraints*>(source)) {
        FMaxHeight = other->FMaxHeight;
        FMaxWidth = other->FMaxWidth;
        FMinHeight = other->FMinHeight;
        FMinWidth = other->FMinWidth;
        return;
    }
    TPersistent::Assign(source);
}

} // namespace vcl
