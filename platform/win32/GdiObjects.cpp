#include "platform/win32/GdiInternal.h"

#include "platform/win32/Gdi.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace win32 {

namespace {

constexpr std::uint32_t kGenerationMask = 0xFFFFFF;

// Objects of one kind behind handles. Each object lives in its own heap
// block, so pointers handed out stay valid while other objects come and go;
// a handle names a slot and the generation the slot had when it was issued.
template <typename T, GdiKind Kind> class HandleTable {
public:
    void* Add(std::unique_ptr<T> value)
    {
        std::uint32_t index = 0;
        if (!FFree.empty()) {
            index = FFree.back();
            FFree.pop_back();
        } else {
            index = std::uint32_t(FSlots.size());
            FSlots.emplace_back();
        }
        Slot& slot = FSlots[index];
        slot.Value = std::move(value);
        return reinterpret_cast<void*>(MakeGdiHandleValue(Kind, index, slot.Generation));
    }

    T* Find(const void* handle) const
    {
        if (handle == nullptr || GdiKindOf(handle) != Kind)
            return nullptr;
        const std::uint32_t index = GdiIndexOf(handle);
        if (index >= FSlots.size())
            return nullptr;
        const Slot& slot = FSlots[index];
        if (!slot.Value || slot.Generation != GdiGenerationOf(handle))
            return nullptr;
        return slot.Value.get();
    }

    bool Remove(const void* handle)
    {
        if (Find(handle) == nullptr)
            return false;
        const std::uint32_t index = GdiIndexOf(handle);
        Slot& slot = FSlots[index];
        std::unique_ptr<T> value = std::move(slot.Value);
        slot.Generation = (slot.Generation + 1) & kGenerationMask;
        // A slot whose generation wrapped around is retired: reusing it could
        // bring a long-dead handle back to life.
        if (slot.Generation != 0)
            FFree.push_back(index);
        return true;
    }

    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const Slot& slot : FSlots) {
            if (slot.Value)
                visit(*slot.Value);
        }
    }

private:
    struct Slot {
        std::unique_ptr<T> Value;
        std::uint32_t Generation = 1;
    };
    std::vector<Slot> FSlots;
    std::vector<std::uint32_t> FFree;
};

struct StockBrushColor {
    int Index;
    COLORREF Color;
    bool Hollow;
};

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
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->Pixels = gfx::Bitmap(1, 1);
        bitmap->Stock = true;
        Default = HBITMAP(Bitmaps.Add(std::move(bitmap)));
        for (const StockBrushColor& stock : kStockBrushes) {
            Stock[std::size_t(stock.Index)]
                = HBRUSH(Brushes.Add(std::make_unique<BrushObject>(BrushObject { stock.Color, stock.Hollow, true })));
        }
    }

    HandleTable<DeviceContext, GdiKind::DeviceContext> DCs;
    HandleTable<BitmapObject, GdiKind::Bitmap> Bitmaps;
    HandleTable<BrushObject, GdiKind::Brush> Brushes;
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
    if (BitmapObject* bitmap = LookupBitmapObject(context->Bitmap); bitmap != nullptr && bitmap->SelectedInto == dc)
        bitmap->SelectedInto = nullptr;
    return Tables().DCs.Remove(dc);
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
    return Tables().Bitmaps.Remove(bitmap);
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
    brush.Stock = false;
    return HBRUSH(Tables().Brushes.Add(std::make_unique<BrushObject>(brush)));
}

bool UnregisterBrush(HBRUSH brush)
{
    const BrushObject* object = LookupBrush(brush);
    if (object == nullptr || object->Stock)
        return false;
    return Tables().Brushes.Remove(brush);
}

HBRUSH StockBrush(int index)
{
    if (index < 0 || std::size_t(index) >= kStockBrushes.size())
        return nullptr;
    return Tables().Stock[std::size_t(index)];
}

bool IsSelectedIntoAnyDC(HGDIOBJ object)
{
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
