// SPDX-License-Identifier: MIT

#include "vcl/Bitmap.h"

#include "forms/FormError.h"
#include "platform/win32/BitmapFile.h"
#include "platform/win32/Gdi.h"
#include "vcl/Exceptions.h"
#include "vcl/MemoryStream.h"
#include "vcl/Stream.h"
#include "vcl/TypeInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace vcl {

// The canvas of a bitmap: a memory device context with the bitmap selected,
// made when first asked for and following the bitmap through size changes.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap)
        : FBitmap(bitmap)
    {
    }
    // The release has to happen here: once the base destructor runs, a virtual call would no
    // longer reach this override.
    ~TBitmapCanvas() override { FreeHandle(); }

    void FreeHandle() override
    {
        HDC dc = FDC;
        SetHandle(nullptr);
        if (dc) {
            // The context gets back the bitmap it was created with, so the image is no longer
            // selected when the context goes and TBitmap can delete it.
            if (FOldBitmap)
                SelectObject(dc, FOldBitmap);
            DeleteDC(dc);
        }
        FOldBitmap = nullptr;
        FDC = nullptr;
    }

    // Puts the bitmap's current image into the device context.
    void SelectImage()
    {
        // Without a context there is nothing to update; CreateHandle selects whatever image is
        // current when the context is made.
        if (!FDC)
            return;
        // An emptied bitmap has no image to select, so the context's original bitmap goes back in.
        // If the context was made while the bitmap was empty, the first image selected hands back
        // that original, which is kept for later.
        HGDIOBJ previous = FBitmap.FHandle ? SelectObject(FDC, FBitmap.FHandle) : SelectObject(FDC, FOldBitmap);
        if (!FOldBitmap)
            FOldBitmap = previous;
    }

protected:
    void CreateHandle() override
    {
        FDC = CreateCompatibleDC(nullptr);
        if (!FDC)
            throw EOutOfResources("Out of system resources");
        FOldBitmap = nullptr;
        if (FBitmap.FHandle)
            FOldBitmap = SelectObject(FDC, FBitmap.FHandle);
        SetHandle(FDC);
    }

private:
    TBitmap& FBitmap;
    HDC FDC = nullptr;
    // The bitmap the context came with; null while no image has yet been selected into it.
    HGDIOBJ FOldBitmap = nullptr;
};

TBitmap::TBitmap()
    : FCanvas(std::make_unique<TBitmapCanvas>(*this))
{
}

TBitmap::~TBitmap()
{
    // The canvas goes first because its context may still have the image selected, and its
    // clean-up must come before the image is deleted.
    FCanvas.reset();
    if (FHandle)
        DeleteObject(FHandle);
}

const TClassInfo& TBitmap::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo i("TBitmap", &TPersistent::StaticClassInfo());
        // Stored as a 32-bit little-endian byte count followed by a BMP file,
        // then the density set if the image has one (forms/ImageData.h).
        TDefinedProperty data;
        data.Name = "Data";
        data.ReadBinary = [](TObject& o, std::span<const std::uint8_t> bytes) {
            forms::ImageData parsed;
            try {
                parsed = forms::ParseImageData(bytes);
            } catch (const forms::FormError& error) {
                // Parser errors are turned into the library's read error, with a capital first
                // letter and the byte offset; an error without an offset is reported at byte 0.
                std::string reason = error.Reason();
                reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
                throw EReadError(reason + " (byte " + std::to_string(error.Offset().value_or(0)) + " of the data)");
            }
            auto& bitmap = static_cast<TBitmap&>(o);
            // The image goes in before the density set, because loading an image drops the set the
            // bitmap had.
            if (parsed.Bmp.empty())
                bitmap.SetSize(0, 0);
            else
                bitmap.LoadFromBytes(parsed.Bmp);
            // The parser checked the set as SetDensities would.
            if (!parsed.Densities.empty())
                bitmap.FDensities = std::make_shared<const TDensitySet>(std::move(parsed.Densities));
        };
        data.WriteBinary = [](const TObject& o) -> std::optional<std::vector<std::uint8_t>> {
            const auto& bitmap = static_cast<const TBitmap&>(o);
            return forms::EncodeImageData(bitmap.SaveToBytes(), bitmap.Densities());
        };
        i.Define(std::move(data));
        return i;
    }();
    return info;
}

// Negative sides count as 0, and a size with either side 0 holds no image. Asking for the present
// size changes nothing: the density set stays and OnChange does not fire.
void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight)
        return;
    FDensities.reset();
    HBITMAP handle = nullptr;
    if (width > 0 && height > 0) {
        handle = win32::CreateBitmap32(width, height);
        if (!handle)
            throw EOutOfResources("Out of system resources");
        if (FHandle)
            win32::CopyBitmapPixels(handle, FHandle);
    }
    ReplaceHandle(handle, width, height);
}

TCanvas* TBitmap::Canvas()
{
    return FCanvas.get();
}

// Takes everything left in the stream as the BMP file, so nothing else can follow it there.
void TBitmap::LoadFromStream(TStream& stream)
{
    const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
    LoadFromBytes(bytes);
}

// The new image is made before anything is replaced, so data that cannot be read throws and leaves
// the present image and its density set as they were.
void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bmp)
{
    std::string reason;
    HBITMAP handle = win32::CreateBitmapFromBmpFile(bmp, reason);
    if (!handle)
        throw EInvalidGraphic(std::string(message::InvalidBitmap) + ": " + reason);
    BITMAP info {};
    GetObjectA(handle, sizeof(info), &info);
    FDensities.reset();
    ReplaceHandle(handle, info.bmWidth, info.bmHeight);
}

// Writes only the image itself; the density set is stored through the Data property alone.
void TBitmap::SaveToStream(TStream& stream) const
{
    const std::vector<std::uint8_t> bytes = SaveToBytes();
    stream.WriteBuffer(bytes);
}

std::vector<std::uint8_t> TBitmap::SaveToBytes() const
{
    return win32::SaveBitmapAsBmpFile(FHandle);
}

void TBitmap::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TBitmap*>(source)) {
        if (other == this)
            return;
        HBITMAP handle = nullptr;
        if (other->FHandle) {
            handle = win32::CreateBitmap32(other->FWidth, other->FHeight);
            if (!handle)
                throw EOutOfResources("Out of system resources");
            win32::CopyBitmapPixels(handle, other->FHandle);
        }
        // The density set is shared, never copied: it does not change.
        FDensities = other->FDensities;
        ReplaceHandle(handle, other->FWidth, other->FHeight);
        return;
    }
    if (!source) {
        // Assigning nothing empties the image, as the library's graphics do.
        FDensities.reset();
        ReplaceHandle(nullptr, 0, 0);
        return;
    }
    TPersistent::Assign(source);
}

// The span looks into the shared set, so it must not be kept across a call that replaces or drops
// that set.
std::span<const forms::DensityPicture> TBitmap::Densities() const
{
    if (!FDensities)
        return {};
    return *FDensities;
}

// The check comes first, so a rejected set throws with the old one still in place. An empty list
// removes the set.
void TBitmap::SetDensities(std::vector<forms::DensityPicture> pictures)
{
    try {
        // The encoder checks a set exactly as a reader would.
        (void)forms::EncodeImageData({}, pictures);
    } catch (const forms::FormError& error) {
        throw EInvalidGraphic(error.Reason());
    }
    if (pictures.empty())
        FDensities.reset();
    else
        FDensities = std::make_shared<const TDensitySet>(std::move(pictures));
    // The kept picture may have been made from the old set.
    FPicture.reset();
}

// Returns the image with each of its stacked frames width by height. A 13 by 78 strip of 6 frames
// asked for 20 by 20 gives a 20 by 120 picture. The result is this bitmap itself or a picture it
// owns, which lasts until another size is asked for or the image or its set changes. Null means no
// image, a bad argument, a height that does not divide into the frames, or a failure to make the
// picture.
TBitmap* TBitmap::PictureFor(int width, int height, int frames)
{
    if (!FHandle || width <= 0 || height <= 0 || frames <= 0 || FHeight % frames != 0)
        return nullptr;
    if (width == FWidth && height * frames == FHeight)
        return this;
    // One picture is kept. The frame count is compared too, since the same total size can be split
    // into frames differently.
    if (FPicture && FPicture->FWidth == width && FPicture->FHeight == height * frames && FPictureFrames == frames)
        return FPicture.get();
    FPicture.reset();
    HBITMAP handle = MakePicture(width, height, frames);
    if (!handle)
        return nullptr;
    auto picture = std::make_unique<TBitmap>();
    picture->ReplaceHandle(handle, width, height * frames);
    FPicture = std::move(picture);
    FPictureFrames = frames;
    return FPicture.get();
}

// The caller owns the bitmap returned, which is null if it cannot be made.
HBITMAP TBitmap::MakePicture(int width, int height, int frames) const
{
    const int total = height * frames;
    // The candidates are the density pictures; the image itself stands for
    // 96 dpi, the smallest of them.
    const forms::DensityPicture* exact = nullptr;
    // The first picture that is big enough and the last one usable are taken, so the loop relies
    // on the set running from low to high density.
    const forms::DensityPicture* larger = nullptr;
    const forms::DensityPicture* largest = nullptr;
    for (const forms::DensityPicture& picture : Densities()) {
        if (picture.Height % frames != 0)
            continue;
        if (picture.Width == width && picture.Height == total)
            exact = &picture;
        else if (!larger && picture.Width >= width && picture.Height >= total)
            larger = &picture;
        largest = &picture;
    }
    const bool baseIsLarger = FWidth >= width && FHeight >= total;
    // For a 13 by 78 strip of 6 frames with pictures 16, 20, 26 and 39 wide, a side of 20 is
    // matched exactly, 10 is scaled from the image itself, 30 comes down from 39, and 45 goes up
    // from 39.
    const forms::DensityPicture* chosen = exact ? exact : baseIsLarger ? nullptr : larger ? larger : largest;
    HBITMAP source = FHandle;
    HBITMAP decoded = nullptr;
    if (chosen) {
        // A picture whose pixels turn out damaged (reading checked only its
        // header) is passed over, and said so: the image itself is always
        // there to fall back on.
        std::string reason;
        decoded = win32::CreateBitmapFromPngFile(chosen->Png, forms::kLargestPictureSide, reason);
        if (decoded) {
            BITMAP info {};
            GetObjectA(decoded, sizeof(info), &info);
            // An exact match is returned without scaling, so a picture of another size than stated
            // counts as unreadable.
            if (info.bmWidth != chosen->Width || info.bmHeight != chosen->Height) {
                DeleteObject(decoded);
                decoded = nullptr;
                reason = "its pixels are not of the size its header states";
            }
        }
        if (!decoded) {
            std::fprintf(stderr,
                "nimbo: the picture for %d dpi of an image cannot be read, so its 96-dpi picture is "
                "scaled instead: %s\n",
                chosen->PixelsPerInch, reason.c_str());
            std::fflush(stderr);
        }
        if (decoded && chosen == exact)
            return decoded;
        if (decoded)
            source = decoded;
    }
    HBITMAP made = win32::CreateBitmap32(width, total);
    if (made && !win32::ResampleFrames(made, source, frames)) {
        DeleteObject(made);
        made = nullptr;
    }
    // Only the decoded picture is temporary; source may be the bitmap's own image, which must
    // stay.
    if (decoded)
        DeleteObject(decoded);
    return made;
}

// Takes ownership of handle, which must not be the current one, since the old image is deleted;
// null empties the bitmap. The density set is left to the callers. OnChange fires last, when the
// new image and size are in place.
void TBitmap::ReplaceHandle(HBITMAP handle, int width, int height)
{
    HBITMAP old = FHandle;
    FHandle = handle;
    FWidth = width;
    FHeight = height;
    // The device context lets go of the old image before it is deleted.
    FCanvas->SelectImage();
    if (old)
        DeleteObject(old);
    FPicture.reset();
    Changed();
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange(this);
}

} // namespace vcl
