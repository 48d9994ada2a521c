// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Drawing surfaces over device contexts.

#include "platform/win32/Types.h"
#include "vcl/Brush.h"
#include "vcl/Font.h"
#include "vcl/Persistent.h"

#include <memory>

namespace vcl {

/// A drawing surface over a device context, with its own font and brush.
/// Taking Handle selects the font (and sets the text colour to the font's
/// colour) and the brush into the device context when they have changed.
class TCanvas : public TPersistent {
public:
    /// A canvas bound to no device context, with a default font and a solid white brush.
    TCanvas();
    /// Takes its font and brush out of the device context.
    ~TCanvas() override;

    /// The device context, made by CreateHandle when there is none.
    HDC Handle();
    /// Binds the canvas to a device context it does not own, or (null) unbinds it.
    void SetHandle(HDC dc);
    /// Whether the canvas is bound to a device context now.
    bool HandleAllocated() const { return FHandle != nullptr; }

    /// The font text is drawn in; setting it copies the font's attributes.
    ///@{
    TFont* Font() { return FFont.get(); }
    void SetFont(const TFont* font) { FFont->Assign(font); }
    ///@}
    /// The brush FillRect fills with.
    TBrush* Brush() { return FBrush.get(); }

    /// Fills rect with the brush (nothing for bsClear), in the device context's coordinates.
    void FillRect(const RECT& rect);

    /// Drops the device context; subclasses that made it release it here.
    virtual void FreeHandle() { SetHandle(nullptr); }

protected:
    /// Makes a device context when Handle is asked for and there is none.
    virtual void CreateHandle() { }

private:
    void RequireFont();
    void RequireBrush();
    void FontChanged();
    void BrushChanged();
    void DeselectObjects();

    HDC FHandle = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    bool FFontValid = false;
    bool FBrushValid = false;
};

} // namespace vcl
