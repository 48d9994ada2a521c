// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Limits on a control's size.

#include "vcl/Persistent.h"

namespace vcl {

/// Limits on a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
public:
    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The largest and smallest height and width in pixels, 0 for none; a negative value is taken
    /// as 0.
    ///@{
    int MaxHeight() const { return FMaxHeight; }
    int MaxWidth() const { return FMaxWidth; }
    int MinHeight() const { return FMinHeight; }
    int MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int value) { FMaxHeight = value < 0 ? 0 : value; }
    void SetMaxWidth(int value) { FMaxWidth = value < 0 ? 0 : value; }
    void SetMinHeight(int value) { FMinHeight = value < 0 ? 0 : value; }
    void SetMinWidth(int value) { FMinWidth = value < 0 ? 0 : value; }
    ///@}

    /// The width and height brought within the limits.
    int ConstrainWidth(int width) const;
    /// The height brought within the limits.
    int ConstrainHeight(int height) const;

    /// Takes the four limits from another TSizeConstraints; anything else raises EConvertError.
    void Assign(const TPersistent* source) override;

private:
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

} // namespace vcl
