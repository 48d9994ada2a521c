// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Canvas.h"
#include "vcl/Persistent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vcl {

class TStream;
class TBitmapCanvas;

// A 32-bit image in memory with a canvas that draws on it. Changing the size
// keeps the part of the image that still fits; new pixels are 0.
class TBitmap : public TPersistent {
public:
    TBitmap();
    ~TBitmap() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int value) { SetSize(value, FHeight); }
    void SetHeight(int value) { SetSize(FWidth, value); }
    void SetSize(int width, int height);
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // The GDI bitmap; null while the image is empty.
    HBITMAP Handle() const { return FHandle; }
    // A canvas on a memory device context with the image selected.
    TCanvas* Canvas();

    // BMP file data: reading raises EInvalidGraphic for data that is no image.
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(std::span<const std::uint8_t> bmp);
    void SaveToStream(TStream& stream) const;
    std::vector<std::uint8_t> SaveToBytes() const;

    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    friend class TBitmapCanvas;

    void ReplaceHandle(HBITMAP handle, int width, int height);
    void Changed();

    HBITMAP FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

} // namespace vcl
