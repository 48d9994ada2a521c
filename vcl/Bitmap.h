// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Images in memory.

#include "forms/ImageData.h"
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

/// A 32-bit image in memory with a canvas that draws on it. Changing the size
/// keeps the part of the image that still fits; new pixels are 0.
///
/// An image read from a form may carry a density set: the same image drawn
/// for denser screens, kept encoded and shared by every bitmap assigned from
/// it. Whoever draws the image asks for it at the size it shows it
/// (PictureFor) and gets the picture made for that size.
class TBitmap : public TPersistent {
public:
    /// An empty image.
    TBitmap();
    /// Deletes the canvas and the GDI bitmap.
    ~TBitmap() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The width in pixels.
    int Width() const { return FWidth; }
    /// The height in pixels.
    int Height() const { return FHeight; }
    /// Sets the width, as SetSize does.
    void SetWidth(int value) { SetSize(value, FHeight); }
    /// Sets the height, as SetSize does.
    void SetHeight(int value) { SetSize(FWidth, value); }
    /// Gives the image a new size (negative counts as 0); raises EOutOfResources when no bitmap can
    /// be made.
    void SetSize(int width, int height);
    /// Whether the image has no pixels.
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    /// The GDI bitmap; null while the image is empty.
    HBITMAP Handle() const { return FHandle; }
    /// A canvas on a memory device context with the image selected.
    TCanvas* Canvas();

    /// BMP file data: reading raises EInvalidGraphic for data that is no image.
    void LoadFromStream(TStream& stream);
    /// Reads the image from BMP file data in memory, as LoadFromStream does.
    void LoadFromBytes(std::span<const std::uint8_t> bmp);
    /// Writes the image as a 32-bit BMP file.
    void SaveToStream(TStream& stream) const;
    /// The image as the bytes of a 32-bit BMP file.
    std::vector<std::uint8_t> SaveToBytes() const;

    /// Copies the pixels of another TBitmap; anything else raises EConvertError.
    void Assign(const TPersistent* source) override;

    /// The image's pictures for denser screens, in ascending density; empty
    /// for most images. Loading another image or changing the size drops
    /// them, since they would no longer show the same image.
    std::span<const forms::DensityPicture> Densities() const;
    /// Throws EInvalidGraphic for pictures out of order or of the wrong size.
    void SetDensities(std::vector<forms::DensityPicture> pictures);

    /// The image as a stack of `frames` equal frames, each shown at width x
    /// height: this bitmap itself at its own size; else the density picture
    /// of exactly that size; else the smallest larger picture reduced by area
    /// averaging; else the largest picture enlarged by "sharp bilinear"
    /// (enlarged by the nearest whole multiple, then averaged down), which
    /// keeps edges within one pixel. Each frame is resampled on its own. The
    /// picture is made when first asked for and kept, for one size at a time,
    /// until the image is replaced through the bitmap (drawing on the canvas
    /// afterwards does not reach it). Null for an empty image, a size that
    /// is not positive, or an image whose height is no multiple of frames.
    TBitmap* PictureFor(int width, int height, int frames);

    /// Fired after the image changed its size or its pixels were replaced.
    TNotifyEvent OnChange;

private:
    friend class TBitmapCanvas;

    void ReplaceHandle(HBITMAP handle, int width, int height);
    void Changed();
    HBITMAP MakePicture(int width, int height, int frames) const;

    // Immutable once made, so that assigned copies share one set.
    using TDensitySet = std::vector<forms::DensityPicture>;
    std::shared_ptr<const TDensitySet> FDensities;
    // The last picture PictureFor made, and what it was asked for.
    std::unique_ptr<TBitmap> FPicture;
    int FPictureFrames = 0;

    HBITMAP FHandle = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

} // namespace vcl
