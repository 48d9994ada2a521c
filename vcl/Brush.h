// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The fill of a canvas.

#include "platform/win32/Types.h"
#include "vcl/Colors.h"
#include "vcl/Object.h"
#include "vcl/Persistent.h"

namespace vcl {

/// How a brush fills: with its colour, or not at all.
enum class TBrushStyle { bsSolid, bsClear };

/// A fill colour and style, and the GDI brush made from them on demand.
class TBrush : public TPersistent {
public:
    /// A solid white brush.
    TBrush() = default;
    /// Deletes the GDI brush, if one was made.
    ~TBrush() override;

    /// The fill colour; setting it makes the brush solid, drops the GDI brush and fires OnChange.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    ///@}
    /// Whether the brush fills at all; a change drops the GDI brush and fires OnChange.
    ///@{
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);
    ///@}
    /// The GDI brush of a solid style, made when first asked for; null for bsClear.
    HBRUSH Handle();

    /// Takes colour and style from another TBrush; anything else raises EConvertError.
    void Assign(const TPersistent* source) override;

    /// Fired after the colour or the style changed.
    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    HBRUSH FHandle = nullptr;
};

} // namespace vcl
