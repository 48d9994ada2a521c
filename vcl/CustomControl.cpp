// SPDX-License-Identifier: MIT

#include "vcl/CustomControl.h"

#include "vcl/TypeInfo.h"

namespace vcl {

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner)
    , FCanvas(std::make_unique<TControlCanvas>(this))
{
}

TCustomControl::~TCustomControl()
{
    // The canvas goes before the window so that its device context is given back first.
    FCanvas->FreeHandle();
}

const TClassInfo& TCustomControl::StaticClassInfo()
{
    static const TClassInfo info("TCustomControl", &TWinControl::StaticClassInfo());
    return info;
}

void TCustomControl::PaintWindow(HDC dc)
{
    FCanvas->FreeHandle();
    FCanvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

void TCustomControl::WindowDestroyed()
{
    FCanvas->FreeHandle();
    TWinControl::WindowDestroyed();
}

void TCustomControl::BoundsChanged()
{
    // A device context taken earlier was made for the old place of the window.
    FCanvas->FreeHandle();
    TWinControl::BoundsChanged();
}

} // namespace vcl
