// SPDX-License-Identifier: MIT

#include "vcl/Bitmap.h"

#include "platform/win32/BitmapFile.h"
#include "platform/win32/Gdi.h"
#include "vcl/Exceptions.h"
#include "vcl/MemoryStream.h"
#include "vcl/Stream.h"
#include "vcl/TypeInfo.h"

#include <algorithm>
#include <cstring>

namespace vcl {

// The canvas of a bitmap: a memory device context with the bitmap selected,
// made when first asked for and following the bitmap through size changes.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap)
        : FBitmap(bitmap)
    {
    }
    ~TBitmapCanvas() override { FreeHandle(); }

    void FreeHandle() override
    {
        HDC dc = FDC;
        SetHandle(nullptr);
        if (dc) {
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
        if (!FDC)
            return;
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
    HGDIOBJ FOldBitmap = nullptr;
};

TBitmap::TBitmap()
    : FCanvas(std::make_unique<TBitmapCanvas>(*this))
{
}

TBitmap::~TBitmap()
{
    FCanvas.reset();
    if (FHandle)
        DeleteObject(FHandle);
}

const TClassInfo& TBitmap::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo i("TBitmap", &TPersistent::StaticClassInfo());
        // Stored as a 32-bit little-endian byte count followed by a BMP file.
        TDefinedProperty data;
        data.Name = "Data";
        data.ReadBinary = [](TObject& o, std::span<const std::uint8_t> bytes) {
            if (bytes.size() < 4)
                throw EReadError("Bitmap data is too short");
            const std::uint32_t size = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
                | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
            if (size > bytes.size() - 4)
                throw EReadError("Bitmap data is shorter than its stated size");
            auto& bitmap = static_cast<TBitmap&>(o);
            if (size == 0)
                bitmap.SetSize(0, 0);
            else
                bitmap.LoadFromBytes(bytes.subspan(4, size));
        };
        data.WriteBinary = [](const TObject& o) -> std::optional<std::vector<std::uint8_t>> {
            const auto& bitmap = static_cast<const TBitmap&>(o);
            const std::vector<std::uint8_t> file = bitmap.SaveToBytes();
            std::vector<std::uint8_t> bytes(4 + file.size());
            const auto size = std::uint32_t(file.size());
            for (int k = 0; k < 4; ++k)
                bytes[std::size_t(k)] = std::uint8_t(size >> (8 * k));
            std::copy(file.begin(), file.end(), bytes.begin() + 4);
            return bytes;
        };
        i.Define(std::move(data));
        return i;
    }();
    return info;
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight)
        return;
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

void TBitmap::LoadFromStream(TStream& stream)
{
    const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
    LoadFromBytes(bytes);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bmp)
{
    std::string reason;
    HBITMAP handle = win32::CreateBitmapFromBmpFile(bmp, reason);
    if (!handle)
        throw EInvalidGraphic(std::string(message::InvalidBitmap) + ": " + reason);
    BITMAP info {};
    GetObjectA(handle, sizeof(info), &info);
    ReplaceHandle(handle, info.bmWidth, info.bmHeight);
}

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
        ReplaceHandle(handle, other->FWidth, other->FHeight);
        return;
    }
    if (!source) {
        // Assigning nothing empties the image, as the library's graphics do.
        ReplaceHandle(nullptr, 0, 0);
        return;
    }
    TPersistent::Assign(source);
}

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
    Changed();
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange(this);
}

} // namespace vcl
