// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Persistent.h"

namespace vcl {

// Limits on a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int MaxHeight() const { return FMaxHeight; }
    int MaxWidth() const { return FMaxWidth; }
    int MinHeight() const { return FMinHeight; }
    int MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int value) { FMaxHeight = value < 0 ? 0 : value; }
    void SetMaxWidth(int value) { FMaxWidth = value < 0 ? 0 : value; }
    void SetMinHeight(int value) { FMinHeight = value < 0 ? 0 : value; }
    void SetMinWidth(int value) { FMinWidth = value < 0 ? 0 : value; }

    // The width and height brought within the limits.
    int ConstrainWidth(int width) const;
    int ConstrainHeight(int height) const;

    void Assign(const TPersistent* source) override;

private:
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

} // namespace vcl
