// SPDX-License-Identifier: MIT

#include "platform/win32/Gdi.h"

#include "platform/gfx/Kernels.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using gfx::Color;

namespace {

// Checks the Win32-style GDI calls from handle validation through object selection, bitmap
// creation and DC attributes to exact pixel results. Surface supplies a memory DC whose pixels the
// test can read and write directly, while the WindowDC fixture draws into a gfx::Bitmap through an
// origin and a clip and records the areas passed to its callback. Tables of cases run under
// SCOPED_TRACE so that a failure names its row. Targets usually start out filled with kPaper, so a
// pixel that still has this value counts as untouched; colours drawn in such tests must differ
// from it.
constexpr Color kPaper = 0xFF101010;

// A 32-bit top-down DIB section, selected into its own memory DC.
class Surface {
public:
    Surface(int width, int height, Color fill = kPaper)
        : FWidth(width)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height asks for top-down rows, so row 0 is first in memory and At and Row can
        // index without flipping y. A positive height is refused, as the BottomUp case of
        // RefusesWhatItCannotHold shows.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        FBits = static_cast<Color*>(bits);
        std::fill_n(FBits, width * height, fill);
        FDC = CreateCompatibleDC(nullptr);
        // Keeps the bitmap that the new DC came with, because the destructor has to put it back
        // before it can delete FBitmap.
        FOld = SelectObject(FDC, FBitmap);
    }
    ~Surface()
    {
        // The order matters: DeleteObject fails for a bitmap that is still selected, so the old
        // one goes back in first.
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
        DeleteObject(FBitmap);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC DC() const { return FDC; }
    HBITMAP Bitmap() const { return FBitmap; }
    // Rows of 32-bit pixels need no padding, so the stride is exactly FWidth: in a surface 3 wide,
    // (2, 1) is element 5. There is no range check, so x and y must lie inside the surface.
    Color& At(int x, int y) { return FBits[y * FWidth + x]; }
    // Returns a copy, so a row taken before a drawing call does not change with it.
    std::vector<Color> Row(int y) const { return { FBits + y * FWidth, FBits + (y + 1) * FWidth }; }

private:
    int FWidth;
    HBITMAP FBitmap = nullptr;
    Color* FBits = nullptr;
    HDC FDC = nullptr;
    HGDIOBJ FOld = nullptr;
};

// Callers pass 0 as the format for constant alpha alone, or AC_SRC_ALPHA when the source pixels
// carry premultiplied alpha.
BLENDFUNCTION Blend(BYTE constantAlpha, BYTE format)
{
    return { AC_SRC_OVER, 0, constantAlpha, format };
}

// --- Handles --------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Returns true when the call reports failure. Each case makes its own comparison because the
    // failure value differs by function: FALSE, a null handle, 0 or CLR_INVALID.
    std::function<bool()> refused;
};

// Uses EXPECT rather than ASSERT, so one call that wrongly succeeds does not hide the cases after
// it.
void ExpectAllRefused(const std::vector<RefusalCase>& cases)
{
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.refused());
    }
}

TEST(GdiHandles, StaleHandlesAreRefusedEverywhere)
{
    Surface live(2, 2);
    // The three stale handles are real ones that have been deleted, not invented numbers, so the
    // lookup has to notice that the object is gone.
    const HDC staleDC = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(staleDC));
    const HBITMAP staleBitmap = CreateCompatibleBitmap(live.DC(), 2, 2);
    ASSERT_TRUE(DeleteObject(staleBitmap));
    const HBRUSH staleBrush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(DeleteObject(staleBrush));
    RECT rect { 0, 0, 1, 1 };

    ExpectAllRefused({
        { "DeleteDC", [&] { return DeleteDC(staleDC) == FALSE; } },
        { "CreateCompatibleDC", [&] { return CreateCompatibleDC(staleDC) == nullptr; } },
        { "SetStretchBltMode", [&] { return SetStretchBltMode(staleDC, HALFTONE) == 0; } },
        { "GetStretchBltMode", [&] { return GetStretchBltMode(staleDC) == 0; } },
        { "SetBkMode", [&] { return SetBkMode(staleDC, TRANSPARENT) == 0; } },
        { "SetTextColor", [&] { return SetTextColor(staleDC, 0) == CLR_INVALID; } },
        { "SetBkColor", [&] { return SetBkColor(staleDC, 0) == CLR_INVALID; } },
        { "GetDeviceCaps", [&] { return GetDeviceCaps(staleDC, LOGPIXELSX) == 0; } },
        { "GetPixel", [&] { return GetPixel(staleDC, 0, 0) == CLR_INVALID; } },
        { "SelectIntoStaleDC", [&] { return SelectObject(staleDC, live.Bitmap()) == nullptr; } },
        { "SelectStaleBitmap", [&] { return SelectObject(live.DC(), staleBitmap) == nullptr; } },
        { "SelectStaleBrush", [&] { return SelectObject(live.DC(), staleBrush) == nullptr; } },
        { "DeleteStaleBitmap", [&] { return DeleteObject(staleBitmap) == FALSE; } },
        { "DeleteStaleBrush", [&] { return DeleteObject(staleBrush) == FALSE; } },
        { "GetObjectOfStaleBitmap", [&] { return GetObjectA(staleBitmap, 0, nullptr) == 0; } },
        { "FillWithStaleBrush", [&] { return FillRect(live.DC(), &rect, staleBrush) == 0; } },
        { "FillOnStaleDC", [&] { return FillRect(staleDC, &rect, HBRUSH(GetStockObject(WHITE_BRUSH))) == 0; } },
        { "StretchBltFromStaleDC",
            [&] { return StretchBlt(live.DC(), 0, 0, 1, 1, staleDC, 0, 0, 1, 1, SRCCOPY) == FALSE; } },
        { "StretchBltOntoStaleDC",
            [&] { return StretchBlt(staleDC, 0, 0, 1, 1, live.DC(), 0, 0, 1, 1, SRCCOPY) == FALSE; } },
        { "AlphaBlendFromStaleDC",
            [&] { return GdiAlphaBlend(live.DC(), 0, 0, 1, 1, staleDC, 0, 0, 1, 1, Blend(255, 0)) == FALSE; } },
        { "CreateCompatibleBitmapOnStaleDC", [&] { return CreateCompatibleBitmap(staleDC, 2, 2) == nullptr; } },
    });
    // A failure value alone would not show that nothing was drawn, so the live surface's top row
    // is checked as well; several cases aim fills and copies at its pixel (0, 0).
    EXPECT_EQ(live.Row(0), (std::vector<Color> { kPaper, kPaper }));
}

TEST(GdiHandles, HandlesOfTheWrongKindAreRefused)
{
    // The handles here belong to live objects, apart from the colour index, the null handle and
    // HGDI_ERROR. The refusals must therefore come from checking the kind of object, not just
    // whether it exists.
    Surface live(1, 1);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HBITMAP bitmap = CreateCompatibleBitmap(live.DC(), 1, 1);
    const auto brushAsDC = reinterpret_cast<HDC>(brush);
    const auto dcAsObject = reinterpret_cast<HGDIOBJ>(live.DC());
    // A system colour index plus one, which Windows also takes for a brush.
    const auto colourIndexBrush = reinterpret_cast<HBRUSH>(std::uintptr_t(6));
    RECT rect { 0, 0, 1, 1 };

    ExpectAllRefused({
        { "BrushAsDC", [&] { return SetBkMode(brushAsDC, OPAQUE) == 0; } },
        { "BitmapAsBrush", [&] { return FillRect(live.DC(), &rect, reinterpret_cast<HBRUSH>(bitmap)) == 0; } },
        { "ColourIndexAsBrush", [&] { return FillRect(live.DC(), &rect, colourIndexBrush) == 0; } },
        { "DCAsObject", [&] { return SelectObject(live.DC(), dcAsObject) == nullptr; } },
        { "DeleteDCWithDeleteObject", [&] { return DeleteObject(dcAsObject) == FALSE; } },
        { "DeleteBrushWithDeleteDC", [&] { return DeleteDC(brushAsDC) == FALSE; } },
        { "NullObject", [&] { return SelectObject(live.DC(), HGDIOBJ(nullptr)) == nullptr; } },
        { "ErrorValue", [&] { return DeleteObject(HGDI_ERROR) == FALSE; } },
        { "BrushIsNoBitmap", [&] { return GetObjectA(HGDIOBJ(brush), 0, nullptr) == 0; } },
    });
    // Successful deletion here shows that the refused calls above, including DeleteDC on the
    // brush, neither destroyed these objects nor left them selected.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiHandles, ReusedSlotDoesNotReviveTheOldHandle)
{
    const HDC first = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(first));
    const HDC second = CreateCompatibleDC(nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(win32::LookupDC(first), nullptr);
    EXPECT_EQ(SetBkMode(first, TRANSPARENT), 0);
    // The previous mode is still the default OPAQUE, so the call just made through the old handle
    // did not reach the new DC. Had it done so, TRANSPARENT would come back here.
    EXPECT_EQ(SetBkMode(second, TRANSPARENT), OPAQUE);
    EXPECT_TRUE(DeleteDC(second));
}

// --- Selection and deletion -------------------------------------------------

TEST(SelectObject, MemoryDCStartsWithTheOneByOneDefaultBitmap)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    ASSERT_NE(previous, nullptr);
    BITMAP info {};
    // GetObjectA returns the number of bytes it wrote, so a full BITMAP has to be reported before
    // its fields are read.
    ASSERT_EQ(GetObjectA(previous, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    // SelectObject returns the object it displaces, which here confirms that the 3 x 2 bitmap was
    // the one selected. Putting the default back also frees that bitmap for deletion.
    EXPECT_EQ(SelectObject(dc, previous), HGDIOBJ(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(SelectObject, BitmapSitsInOneDCAtATimeAndIsNotDeletedWhileSelected)
{
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(first, 2, 2);
    const HGDIOBJ original = SelectObject(first, bitmap);
    ASSERT_NE(original, nullptr);

    // The refused selection must leave the bitmap in the first DC. The next two checks rely on
    // this: deletion still fails, and selecting it there again returns the bitmap itself as the
    // previous object.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(first, bitmap), HGDIOBJ(bitmap)); // again into the same DC: fine

    EXPECT_EQ(SelectObject(first, original), HGDIOBJ(bitmap));
    // Works only now that the first DC has its original bitmap back.
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // Deleting the DC lets go of its bitmap.
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(first));
}

TEST(SelectObject, BrushIsNotDeletedWhileSelected)
{
    Surface surface(1, 1);
    const HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    const HGDIOBJ previous = SelectObject(surface.DC(), brush);
    // A new DC starts with the white stock brush, so that handle comes back and can be selected
    // again to release the solid one.
    EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(SelectObject(surface.DC(), previous), HGDIOBJ(brush));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(SelectObject, FontIsStoredAndNotDeletedWhileSelected)
{
    LOGFONTA spec {};
    spec.lfHeight = -11;
    std::strcpy(spec.lfFaceName, "MS Sans Serif");
    const HFONT font = CreateFontIndirectA(&spec);
    // The fonts are among the packages the build installs; without them this
    // is a broken setup, not a reason to skip.
    ASSERT_NE(font, nullptr) << "no font can be opened here";
    const HDC dc = CreateCompatibleDC(nullptr);
    // For this first font a null result does not mean refusal, unlike in the handle tests. That is
    // why the next line looks at the DC itself to see that the font was stored.
    EXPECT_EQ(SelectObject(dc, font), nullptr); // the default font has no handle
    EXPECT_EQ(win32::LookupDC(dc)->Font, font);
    EXPECT_FALSE(DeleteObject(font));
    const HFONT other = CreateFontIndirectA(&spec);
    EXPECT_EQ(SelectObject(dc, other), HGDIOBJ(font));
    EXPECT_TRUE(DeleteObject(font));
    // The second font is still selected, so it can be deleted only after DeleteDC has let go of
    // it.
    EXPECT_FALSE(DeleteObject(other));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(other));
}

TEST(SelectObject, BitmapGoesIntoMemoryDCsOnly)
{
    gfx::Bitmap backBuffer(4, 4);
    const HDC window = win32::CreateTargetDC(&backBuffer, {}, backBuffer.Bounds(), nullptr, nullptr);
    const HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    EXPECT_EQ(SelectObject(window, bitmap), nullptr);
    // DeleteDC refuses a DC made by CreateTargetDC; UnregisterDC is the call that ends it, after
    // which its handle no longer resolves.
    EXPECT_FALSE(DeleteDC(window));
    EXPECT_TRUE(win32::UnregisterDC(window));
    EXPECT_EQ(win32::LookupDC(window), nullptr);
    // Succeeds because the refused selection left the bitmap free.
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(StockObjects, BrushesHaveTheirColoursAndSurviveDeletion)
{
    const struct {
        int index;
        Color expected;
    } cases[] = {
        { WHITE_BRUSH, 0xFFFFFFFF },
        { LTGRAY_BRUSH, 0xFFC0C0C0 },
        { GRAY_BRUSH, 0xFF808080 },
        { DKGRAY_BRUSH, 0xFF404040 },
        { BLACK_BRUSH, 0xFF000000 },
        { NULL_BRUSH, kPaper },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto brush = HBRUSH(GetStockObject(c.index));
        ASSERT_NE(brush, nullptr);
        // Deleting a stock brush reports success but must have no effect; the fill below uses the
        // same handle afterwards to prove it.
        EXPECT_TRUE(DeleteObject(brush));
        Surface surface(1, 1);
        RECT rect { 0, 0, 1, 1 };
        EXPECT_NE(FillRect(surface.DC(), &rect, brush), 0);
        EXPECT_EQ(surface.At(0, 0), c.expected);
    }
    EXPECT_EQ(GetStockObject(99), nullptr);
}

// --- Bitmaps ----------------------------------------------------------------

TEST(CreateDIBSection, TopDownSectionSharesItsPixels)
{
    Surface surface(3, 2);
    surface.At(2, 1) = 0xFF123456;
    // Written through the raw pointer and read back through the DC, which shows that both see the
    // same memory. The value also checks the channel order: Color holds red in bits 16 to 23,
    // while a COLORREF holds it in the lowest byte.
    EXPECT_EQ(GetPixel(surface.DC(), 2, 1), RGB(0x12, 0x34, 0x56));
    BITMAP info {};
    ASSERT_EQ(GetObjectA(surface.Bitmap(), sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    // The height is reported as positive although the section was created with -2. The row size
    // below is 3 pixels of 4 bytes, so 12.
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmWidthBytes, 12);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(static_cast<Color*>(info.bmBits), &surface.At(0, 0));
    // With no buffer the call returns the size needed, and with a buffer one byte too small it
    // returns 0 instead of a partial result.
    EXPECT_EQ(GetObjectA(surface.Bitmap(), 0, nullptr), int(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectA(surface.Bitmap(), sizeof info - 1, &info), 0);
}

TEST(CreateDIBSection, RefusesWhatItCannotHold)
{
    BITMAPINFO good {};
    // This header is acceptable as it stands. Each case spoils one thing, in the header, the usage
    // or the section argument, so a refusal can be traced to that single change.
    good.bmiHeader = { sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    int sectionMarker = 0;
    const struct {
        const char* name;
        std::function<void(BITMAPINFO&)> spoil;
        UINT usage;
        LPVOID section;
    } cases[] = {
        { "BottomUp", [](BITMAPINFO& i) { i.bmiHeader.biHeight = 2; }, DIB_RGB_COLORS, nullptr },
        { "TwentyFourBits", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 24; }, DIB_RGB_COLORS, nullptr },
        { "BitFields", [](BITMAPINFO& i) { i.bmiHeader.biCompression = BI_BITFIELDS; }, DIB_RGB_COLORS, nullptr },
        { "ZeroWidth", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 0; }, DIB_RGB_COLORS, nullptr },
        { "TooWide", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 1 << 20; }, DIB_RGB_COLORS, nullptr },
        { "TooTall", [](BITMAPINFO& i) { i.bmiHeader.biHeight = -(1 << 30); }, DIB_RGB_COLORS, nullptr },
        { "TwoPlanes", [](BITMAPINFO& i) { i.bmiHeader.biPlanes = 2; }, DIB_RGB_COLORS, nullptr },
        { "ShortHeader", [](BITMAPINFO& i) { i.bmiHeader.biSize = 12; }, DIB_RGB_COLORS, nullptr },
        { "PaletteColours", [](BITMAPINFO&) {}, 1, nullptr },
        { "FileMapping", [](BITMAPINFO&) {}, DIB_RGB_COLORS, &sectionMarker },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO info = good;
        c.spoil(info);
        // Starts out non-null so that the check below can tell whether a failed call clears the
        // caller's pointer or merely leaves it alone.
        void* bits = &sectionMarker;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, c.section, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(CreateBitmap, TakesInitialPixelsAndGivesTheStockBitmapForNoSize)
{
    const Color pixels[] = { 1, 2, 3, 4, 5, 6 };
    const HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    // Pixels are taken row by row: with a width of 3, (0, 1) is element 3, whose value is 4.
    EXPECT_EQ(win32::LookupBitmap(bitmap)->Pixel(0, 1), 4u);
    BITMAP info {};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmBits, nullptr); // not a section: no pixel pointer
    EXPECT_TRUE(DeleteObject(bitmap));

    // A zero dimension gives the shared default bitmap, whereas a negative one is an error and
    // gives null.
    EXPECT_EQ(CreateBitmap(0, 5, 1, 32, nullptr), win32::DefaultBitmap());
    EXPECT_EQ(CreateBitmap(2, 2, 1, 24, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 2, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 2, 1, 32, nullptr), nullptr);
    // The stock bitmap is never really deleted.
    EXPECT_TRUE(DeleteObject(win32::DefaultBitmap()));
    EXPECT_NE(win32::LookupBitmap(win32::DefaultBitmap()), nullptr);
}

// --- Attributes -------------------------------------------------------------

TEST(DCAttributes, SettersReturnThePreviousValueAndRefuseBadOnes)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    // Modes 5 and 0 are refused with 0, and the later read of HALFTONE shows that a refused value
    // does not replace the current one. The background mode is tested the same way with 3.
    EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(BlendFunction, PackedValueReadsLowestByteFirst)
{
    // On a little-endian machine the bytes lie in memory as 00, 00, FF, 01, which fill BlendOp,
    // BlendFlags, SourceConstantAlpha and AlphaFormat in that order.
    const std::uint32_t packed = 0x01FF0000;
    BLENDFUNCTION blend {};
    std::memcpy(&blend, &packed, sizeof blend);
    EXPECT_EQ(blend.BlendOp, AC_SRC_OVER);
    EXPECT_EQ(blend.BlendFlags, 0);
    EXPECT_EQ(blend.SourceConstantAlpha, 255);
    EXPECT_EQ(blend.AlphaFormat, AC_SRC_ALPHA);
}

// --- Drawing through DCs ----------------------------------------------------

TEST(StretchBlt, FollowsTheTargetsStretchMode)
{
    Surface source(2, 1);
    source.At(0, 0) = 0xFF000000;
    source.At(1, 0) = 0xFFFFFFFF;
    const struct {
        const char* name;
        int mode;
        std::vector<Color> expected;
    } cases[] = {
        { "DefaultPicksPixels", 0, { 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF } },
        { "ColorOnColorPicksPixels", COLORONCOLOR, { 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF } },
        { "HalftoneInterpolates", HALFTONE, { 0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(4, 1);
        // Zero marks the case that leaves the DC in its initial mode; it is not a mode itself, and
        // SetStretchBltMode refuses it.
        if (c.mode != 0)
            SetStretchBltMode(target.DC(), c.mode);
        EXPECT_TRUE(StretchBlt(target.DC(), 0, 0, 4, 1, source.DC(), 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(target.Row(0), c.expected);
    }
}

TEST(StretchBlt, RefusesOtherOperationsAndMirroring)
{
    Surface source(2, 2, 0xFFFFFFFF);
    Surface target(2, 2);
    const struct {
        const char* name;
        int width;
        int sourceWidth;
        DWORD rop;
    } cases[] = {
        { "SourcePaint", 2, 2, 0x00EE0086 },
        { "MirroredTarget", -2, 2, SRCCOPY },
        { "MirroredSource", 2, -2, SRCCOPY },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StretchBlt(target.DC(), 0, 0, c.width, 2, source.DC(), 0, 0, c.sourceWidth, 2, c.rop));
        EXPECT_EQ(target.Row(0), (std::vector<Color> { kPaper, kPaper }));
    }
    EXPECT_FALSE(BitBlt(target.DC(), 0, 0, 2, 2, source.DC(), 0, 0, 0x00EE0086));
}

TEST(BitBlt, CopiesAtTheGivenOffsets)
{
    Surface source(3, 1);
    for (int x = 0; x < 3; ++x)
        source.At(x, 0) = Color(0xFF000000 | (x + 1));
    Surface target(3, 1);
    // The target starts at x = 1 and the source at x = 0, so source pixels 0 and 1 land on 1 and
    // 2, while target pixel 0 keeps the paper colour.
    EXPECT_TRUE(BitBlt(target.DC(), 1, 0, 2, 1, source.DC(), 0, 0, SRCCOPY));
    EXPECT_EQ(target.Row(0), (std::vector<Color> { kPaper, 0xFF000001, 0xFF000002 }));
}

TEST(GdiAlphaBlend, BlendsPremultipliedAndConstantAlpha)
{
    Surface mark(2, 1);
    mark.At(0, 0) = 0x40404040;
    mark.At(1, 0) = 0x00000000;
    Surface target(2, 1, 0xFF2040C0);
    EXPECT_TRUE(GdiAlphaBlend(target.DC(), 0, 0, 2, 1, mark.DC(), 0, 0, 2, 1, Blend(255, AC_SRC_ALPHA)));
    // The source is premultiplied, so each channel is source + target x (255 - 64) / 255. Red
    // gives 64 + 32 x 191 / 255 = 88 (0x58), green 112 (0x70) and blue 208 (0xD0). The fully zero
    // source pixel leaves the target unchanged.
    EXPECT_EQ(target.Row(0), (std::vector<Color> { 0xFF5870D0, 0xFF2040C0 }));

    Surface white(1, 1, 0xFFFFFFFF);
    Surface black(1, 1, 0xFF000000);
    EXPECT_TRUE(AlphaBlend(black.DC(), 0, 0, 1, 1, white.DC(), 0, 0, 1, 1, Blend(5, 0)));
    // White at constant alpha 5 adds 255 x 5 / 255 = 5 to each black channel, and the result stays
    // opaque.
    EXPECT_EQ(black.At(0, 0), 0xFF050505u);
}

TEST(GdiAlphaBlend, StretchesByPickingPixelsEvenInHalftoneMode)
{
    Surface mark(2, 1);
    mark.At(0, 0) = 0xFFFFFFFF;
    mark.At(1, 0) = 0x00000000;
    Surface target(4, 1, 0xFF000000);
    // The mode is set only to show that blending ignores it: the expected row has hard edges,
    // where StretchBlt in this mode would give intermediate values.
    SetStretchBltMode(target.DC(), HALFTONE);
    EXPECT_TRUE(GdiAlphaBlend(target.DC(), 0, 0, 4, 1, mark.DC(), 0, 0, 2, 1, Blend(255, AC_SRC_ALPHA)));
    EXPECT_EQ(target.Row(0), (std::vector<Color> { 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000 }));
}

TEST(GdiAlphaBlend, RefusesWhatItDoesNotSupport)
{
    Surface source(2, 2, 0xFFFFFFFF);
    Surface target(2, 2);
    const struct {
        const char* name;
        int sourceX;
        int sourceWidth;
        BLENDFUNCTION blend;
    } cases[] = {
        { "OtherOperation", 0, 2, { 1, 0, 255, 0 } },
        { "Flags", 0, 2, { AC_SRC_OVER, 1, 255, 0 } },
        { "UnknownFormat", 0, 2, { AC_SRC_OVER, 0, 255, 2 } },
        { "SourcePastTheRight", 1, 2, Blend(255, 0) },
        { "SourcePastTheLeft", -1, 2, Blend(255, 0) },
        { "NegativeSourceSize", 2, -2, Blend(255, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GdiAlphaBlend(target.DC(), 0, 0, 2, 2, source.DC(), c.sourceX, 0, c.sourceWidth, 2, c.blend));
        EXPECT_EQ(target.Row(0), (std::vector<Color> { kPaper, kPaper }));
    }
}

TEST(FillRect, PaintsOpaqueAndAcceptsEmptyRectangles)
{
    Surface surface(3, 1, 0x00000000);
    const HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    RECT rect { 1, 0, 3, 1 };
    EXPECT_NE(FillRect(surface.DC(), &rect, brush), 0);
    // The right edge is exclusive, so x = 1 and 2 are painted. Their alpha becomes 0xFF although
    // the surface began fully transparent and the brush colour has no alpha.
    EXPECT_EQ(surface.Row(0), (std::vector<Color> { 0x00000000, 0xFF112233, 0xFF112233 }));
    // Left is greater than right, which counts as empty: the call succeeds and paints nothing. If
    // the edges were swapped instead, pixel 1 would turn black.
    RECT inverted { 2, 0, 0, 1 };
    EXPECT_NE(FillRect(surface.DC(), &inverted, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(surface.At(1, 0), 0xFF112233u);
    EXPECT_EQ(FillRect(surface.DC(), nullptr, brush), 0);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(MemoryDC, DrawingOnTheDefaultBitmapIsHarmless)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    // Reaches far past the 1 x 1 default bitmap on every side, so the drawing has to be clipped to
    // it.
    RECT rect { -5, -5, 50, 50 };
    EXPECT_NE(FillRect(dc, &rect, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    Surface source(4, 4);
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 10, 10, source.DC(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(DeleteDC(dc));
}

// A window's DC: logical (0, 0) at (3, 2) of a 10 x 8 back buffer, clipped
// to the client area (2, 1)-(7, 5); every write is reported.
class WindowDC : public ::testing::Test {
protected:
    WindowDC()
    {
        // Created in the body, when backBuffer and drawn already exist, as it is given the address
        // of one and a callback that appends to the other. The destructor unregisters it before
        // those members are destroyed.
        dc = win32::CreateTargetDC(
            &backBuffer, { 3, 2 }, { 2, 1, 5, 4 }, [this](gfx::Rect area) { drawn.push_back(area); }, nullptr);
    }
    ~WindowDC() override { win32::UnregisterDC(dc); }

    // Counts the pixels of the whole back buffer that differ from the paper colour, so writes
    // outside the clip are counted too and spoil the expected total.
    int Written() const
    {
        int count = 0;
        for (int y = 0; y < backBuffer.Height(); ++y) {
            for (const Color pixel : backBuffer.Row(y))
                count += pixel != kPaper;
        }
        return count;
    }

    gfx::Bitmap backBuffer { 10, 8, kPaper };
    std::vector<gfx::Rect> drawn;
    HDC dc = nullptr;
};

TEST_F(WindowDC, FillHonoursOriginAndClipAndReportsTheArea)
{
    RECT rect { -1, 0, 100, 100 };
    EXPECT_NE(FillRect(dc, &rect, HBRUSH(GetStockObject(WHITE_BRUSH))), 0);
    // Logical x = -1, y = 0 becomes (2, 2) in the back buffer. Cut at the clip's right edge 7 and
    // bottom edge 5, that leaves 5 x 3 pixels, hence the 15 below. Reported areas are in
    // back-buffer coordinates.
    EXPECT_EQ(drawn, (std::vector<gfx::Rect> { { 2, 2, 5, 3 } }));
    EXPECT_EQ(Written(), 15);
    EXPECT_EQ(backBuffer.Pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(dc, -1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, -2, 0), CLR_INVALID); // outside the clip
}

TEST_F(WindowDC, CopiesAndBlendsLandAtTheOriginInsideTheClip)
{
    Surface source(3, 3, 0xFFFFFFFF);
    const struct {
        const char* name;
        std::function<BOOL()> draw;
        gfx::Rect expected;
    } cases[] = {
        { "BitBlt", [&] { return BitBlt(dc, 0, 0, 3, 3, source.DC(), 0, 0, SRCCOPY); }, { 3, 2, 3, 3 } },
        { "StretchBltGrowing", [&] { return StretchBlt(dc, 1, 0, 6, 6, source.DC(), 0, 0, 3, 3, SRCCOPY); },
            { 4, 2, 3, 3 } },
        { "AlphaBlend",
            [&] { return GdiAlphaBlend(dc, -2, -2, 3, 3, source.DC(), 0, 0, 3, 3, Blend(255, AC_SRC_ALPHA)); },
            { 2, 1, 2, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer and the list are shared by all cases, so both are reset before each one.
        backBuffer.Fill(kPaper);
        drawn.clear();
        EXPECT_TRUE(c.draw());
        EXPECT_EQ(drawn, (std::vector<gfx::Rect> { c.expected }));
        EXPECT_EQ(Written(), c.expected.Width * c.expected.Height);
        EXPECT_NE(backBuffer.Pixel(c.expected.X, c.expected.Y), kPaper);
    }
}

TEST_F(WindowDC, NothingVisibleMeansNothingReported)
{
    Surface source(2, 2, 0xFFFFFFFF);
    RECT outside { 20, 20, 30, 30 };
    EXPECT_NE(FillRect(dc, &outside, HBRUSH(GetStockObject(WHITE_BRUSH))), 0);
    // This target lies inside the clip, but a constant alpha of 0 makes the blend invisible. It
    // has to succeed without calling the callback.
    EXPECT_TRUE(GdiAlphaBlend(dc, 0, 0, 2, 2, source.DC(), 0, 0, 2, 2, Blend(0, 0)));
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(Written(), 0);
}

TEST_F(WindowDC, CallbackMayReleaseItsOwnDC)
{
    // Replaces the fixture's callback with one that unregisters the DC while FillRect is still
    // running on it. FillRect must still return success after its DC has gone.
    win32::LookupDC(dc)->Drawn = [this](gfx::Rect area) {
        drawn.push_back(area);
        win32::UnregisterDC(dc);
    };
    RECT rect { 0, 0, 1, 1 };
    EXPECT_NE(FillRect(dc, &rect, HBRUSH(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(drawn.size(), 1u);
    // The handle is already stale here, and the fixture's destructor passes it to UnregisterDC
    // once more, ignoring the result.
    EXPECT_EQ(win32::LookupDC(dc), nullptr);
}

} // namespace
