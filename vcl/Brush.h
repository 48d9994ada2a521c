// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Colors.h"
#include "vcl/Object.h"
#include "vcl/Persistent.h"

namespace vcl {

enum class TBrushStyle { bsSolid, bsClear };

// A fill colour and style, and the GDI brush made from them on demand.
class TBrush : public TPersistent {
public:
    TBrush() = default;
    ~TBrush() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);
    HBRUSH Handle();

    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    HBRUSH FHandle = nullptr;
};

} // namespace vcl
