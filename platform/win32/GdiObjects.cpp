// SPDX-License-Identifier: MIT

#include "platform/win32/GdiInternal.h"

#include "platform/win32/Gdi.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace win32 {

namespace {

// Holds the process's DCs, bitmaps and brushes in one table per kind and hands out handles to
// them. The first use of Tables() builds the tables together with the stock bitmap and the six
// stock brushes, so these exist before any other object. Register functions move an object into
// its table, which then owns it; look-ups lend a pointer that is good until the object is removed.
// Unregister functions refuse stock objects but do not check whether an object is still selected,
// which callers must do first.
struct StockBrushColor {
    int Index;
    COLORREF Color;
    bool Hollow;
};

// The indices must run from 0 without gaps: they address the Stock array, whose length is the
// number of entries here, and StockBrush checks its argument against that length.
constexpr std::array<StockBrushColor, 6> kStockBrushes { {
    { WHITE_BRUSH, RGB(255, 255, 255), false },
    { LTGRAY_BRUSH, RGB(192, 192, 192), false },
    { GRAY_BRUSH, RGB(128, 128, 128), false },
    { DKGRAY_BRUSH, RGB(64, 64, 64), false },
    { BLACK_BRUSH, RGB(0, 0, 0), false },
    { NULL_BRUSH, 0, true },
} };

// Every GDI object of the process. One user-interface thread uses them, so
// nothing is locked.
struct GdiTables {
    GdiTables()
    {
        // The stock objects go straight into the member tables. RegisterBitmap and RegisterBrush
        // would call Tables() again while its static is still being initialised, and RegisterBrush
        // would also clear the Stock flag.
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->Pixels = gfx::Bitmap(1, 1);
        bitmap->Stock = true;
        Default = HBITMAP(Bitmaps.Add(std::move(bitmap)));
        for (const StockBrushColor& stock : kStockBrushes) {
            Stock[std::size_t(stock.Index)]
                = HBRUSH(Brushes.Add(std::make_unique<BrushObject>(BrushObject { stock.Color, stock.Hollow, true })));
        }
    }

    GdiTable<DeviceContext, GdiKind::DeviceContext> DCs;
    GdiTable<BitmapObject, GdiKind::Bitmap> Bitmaps;
    GdiTable<BrushObject, GdiKind::Brush> Brushes;
    HBITMAP Default = nullptr;
    std::array<HBRUSH, kStockBrushes.size()> Stock {};
};

// NOTE: created on first use and never destroyed, so that objects released
// by other static objects at exit still find their table.
GdiTables& Tables()
{
    static GdiTables* const tables = new GdiTables;
    return *tables;
}

} // namespace

DeviceContext* LookupDC(HDC dc)
{
    return Tables().DCs.Find(dc);
}

HDC RegisterDC(DeviceContext dc)
{
    return HDC(Tables().DCs.Add(std::make_unique<DeviceContext>(std::move(dc))));
}

bool UnregisterDC(HDC dc)
{
    DeviceContext* context = LookupDC(dc);
    if (context == nullptr)
        return false;
    // The bitmap outlives the DC, so its mark must go, or DeleteObject would refuse it for good.
    // Comparing with dc leaves the stock bitmap alone, as its mark is never set.
    if (BitmapObject* bitmap = LookupBitmapObject(context->Bitmap); bitmap != nullptr && bitmap->SelectedInto == dc)
        bitmap->SelectedInto = nullptr;
    return Tables().DCs.Remove(dc) != nullptr;
}

HDC CreateTargetDC(
    gfx::Bitmap* target, gfx::Point origin, gfx::Rect clip, std::function<void(gfx::Rect)> drawn, HWND window)
{
    DeviceContext dc;
    dc.Target = target;
    dc.Origin = origin;
    dc.Clip = clip;
    dc.Drawn = std::move(drawn);
    dc.Window = window;
    // Memory keeps its default of false, so SelectObject takes no bitmap for this DC and DeleteDC
    // refuses it. The target is only borrowed and must outlive the DC.
    dc.Brush = StockBrush(WHITE_BRUSH);
    return RegisterDC(std::move(dc));
}

gfx::Bitmap* LookupBitmap(HBITMAP bitmap)
{
    BitmapObject* object = LookupBitmapObject(bitmap);
    return object != nullptr ? &object->Pixels : nullptr;
}

BitmapObject* LookupBitmapObject(HBITMAP bitmap)
{
    return Tables().Bitmaps.Find(bitmap);
}

HBITMAP RegisterBitmap(gfx::Bitmap pixels, bool dibSection)
{
    auto object = std::make_unique<BitmapObject>();
    object->Pixels = std::move(pixels);
    object->DibSection = dibSection;
    return HBITMAP(Tables().Bitmaps.Add(std::move(object)));
}

bool UnregisterBitmap(HBITMAP bitmap)
{
    const BitmapObject* object = LookupBitmapObject(bitmap);
    if (object == nullptr || object->Stock)
        return false;
    return Tables().Bitmaps.Remove(bitmap) != nullptr;
}

HBITMAP DefaultBitmap()
{
    return Tables().Default;
}

BrushObject* LookupBrush(HBRUSH brush)
{
    return Tables().Brushes.Find(brush);
}

HBRUSH RegisterBrush(BrushObject brush)
{
    // Stock is cleared whatever the caller passed, since a brush marked as stock could never be
    // removed.
    brush.Stock = false;
    return HBRUSH(Tables().Brushes.Add(std::make_unique<BrushObject>(brush)));
}

bool UnregisterBrush(HBRUSH brush)
{
    const BrushObject* object = LookupBrush(brush);
    if (object == nullptr || object->Stock)
        return false;
    return Tables().Brushes.Remove(brush) != nullptr;
}

HBRUSH StockBrush(int index)
{
    if (index < 0 || std::size_t(index) >= kStockBrushes.size())
        return nullptr;
    return Tables().Stock[std::size_t(index)];
}

bool IsSelectedIntoAnyDC(HGDIOBJ object)
{
    // A DC with its default font, or a window's DC without a bitmap, holds null handles, and a
    // null object would wrongly match them.
    if (object == nullptr)
        return false;
    bool selected = false;
    Tables().DCs.ForEach([&](const DeviceContext& dc) {
        if (static_cast<const void*>(dc.Bitmap) == object || static_cast<const void*>(dc.Brush) == object
            || static_cast<const void*>(dc.Font) == object)
            selected = true;
    });
    return selected;
}

} // namespace win32
