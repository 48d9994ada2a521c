// SPDX-License-Identifier: MIT

#include "vcl/Font.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/Text.h"
#include "vcl/TypeInfo.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

// Keeps a font's attributes and makes the GDI font from them only when Handle is asked for. The
// setters return early when nothing changes; otherwise all but SetColor go through Changed, which
// drops the cached font, so the next Handle call makes a new one. Size is not stored but worked
// out from the height and the pixels per inch. The class information ties the stored property
// names to these getters and setters.
const TIdentMap& CharsetIdents()
{
    static const TIdentMap idents { {
        { "ANSI_CHARSET", 0 },
        { "DEFAULT_CHARSET", 1 },
        { "SYMBOL_CHARSET", 2 },
        { "MAC_CHARSET", 77 },
        { "SHIFTJIS_CHARSET", 128 },
        { "HANGEUL_CHARSET", 129 },
        { "JOHAB_CHARSET", 130 },
        { "GB2312_CHARSET", 134 },
        { "CHINESEBIG5_CHARSET", 136 },
        { "GREEK_CHARSET", 161 },
        { "TURKISH_CHARSET", 162 },
        { "VIETNAMESE_CHARSET", 163 },
        { "HEBREW_CHARSET", 177 },
        { "ARABIC_CHARSET", 178 },
        { "BALTIC_CHARSET", 186 },
        { "RUSSIAN_CHARSET", 204 },
        { "THAI_CHARSET", 222 },
        { "EASTEUROPE_CHARSET", 238 },
        { "OEM_CHARSET", 255 },
    } };
    return idents;
}

const TEnumInfo& PitchInfo()
{
    // The names stand in the order in which TFontPitch declares its values.
    static const TEnumInfo info { { "fpDefault", "fpVariable", "fpFixed" } };
    return info;
}

} // namespace

const TEnumInfo& FontStyleInfo()
{
    // The names stand in the order of TFontStyle and must be extended together with it.
    static const TEnumInfo info { { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" } };
    return info;
}

TFont::TFont() = default;

TFont::~TFont()
{
    ReleaseHandle();
}

const TClassInfo& TFont::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo i("TFont", &TPersistent::StaticClassInfo());
        i.Add(prop::Integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, std::nullopt, &CharsetIdents()));
        i.Add(prop::Integer<TFont>("Color", &TFont::Color, &TFont::SetColor, std::nullopt, &ColorIdents()));
        i.Add(prop::Integer<TFont>("Height", &TFont::Height, &TFont::SetHeight));
        i.Add(prop::String<TFont>("Name", &TFont::Name, &TFont::SetName));
        i.Add(prop::Enumeration<TFont>("Pitch", PitchInfo(), &TFont::Pitch, &TFont::SetPitch, TFontPitch::fpDefault));
        // Size and Height are two views of FHeight, so whichever is set last wins.
        i.Add(prop::Integer<TFont>("Size", &TFont::Size, &TFont::SetSize));
        i.Add(prop::SetOf<TFont>("Style", FontStyleInfo(), &TFont::Style, &TFont::SetStyle, 0));
        return i;
    }();
    return info;
}

void TFont::SetName(const std::string& name)
{
    if (FName == name || name.empty())
        return;
    FName = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (FHeight == height)
        return;
    FHeight = height;
    Changed();
}

int TFont::Size() const
{
    // Rounded to the nearest point, as MulDiv does.
    const int numerator = -FHeight * 72;
    // Division drops the fraction, so half the divisor is added to the magnitude first. Height -11
    // at 96 gives 792, then 840 / 96 = 8 points; height 11 gives -8.
    const int half = FPixelsPerInch / 2;
    return numerator >= 0 ? (numerator + half) / FPixelsPerInch : -((-numerator + half) / FPixelsPerInch);
}

void TFont::SetSize(int size)
{
    const int numerator = size * FPixelsPerInch;
    // Size 8 at 96 gives 768, then 804 / 72 = 11, stored as height -11.
    const int rounded = numerator >= 0 ? (numerator + 36) / 72 : -((-numerator + 36) / 72);
    // A size that rounds to the present height fires no OnChange, because SetHeight makes the
    // comparison.
    SetHeight(-rounded);
}

void TFont::SetColor(TColor color)
{
    if (FColor == color)
        return;
    FColor = color;
    // The colour is not part of the GDI font; only listeners need to know.
    if (OnChange)
        OnChange(this);
}

void TFont::SetCharset(TFontCharset charset)
{
    if (FCharset == charset)
        return;
    FCharset = charset;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (FStyle == style)
        return;
    FStyle = style;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (FPitch == pitch)
        return;
    FPitch = pitch;
    Changed();
}

HFONT TFont::Handle()
{
    if (!FHandle) {
        // Zeroed so that the fields not set below, such as width and escapement, ask GDI for its
        // defaults.
        LOGFONTA spec {};
        spec.lfHeight = FHeight;
        spec.lfWeight = FStyle.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
        spec.lfItalic = FStyle.Contains(TFontStyle::fsItalic) ? 1 : 0;
        spec.lfUnderline = FStyle.Contains(TFontStyle::fsUnderline) ? 1 : 0;
        spec.lfStrikeOut = FStyle.Contains(TFontStyle::fsStrikeOut) ? 1 : 0;
        spec.lfCharSet = FCharset;
        // A name too long for the fixed array is cut, leaving room for the terminator.
        const std::size_t length = std::min(FName.size(), sizeof(spec.lfFaceName) - 1);
        std::memcpy(spec.lfFaceName, FName.data(), length);
        spec.lfFaceName[length] = '\0';
        // If this fails FHandle stays null, and the next call tries again.
        FHandle = CreateFontIndirectA(&spec);
    }
    return FHandle;
}

void TFont::Assign(const TPersistent* source)
{
    if (const auto* font = dynamic_cast<const TFont*>(source)) {
        // Taking over the same attributes changes nothing: no new GDI font,
        // and listeners are not disturbed (a control gives its canvas its
        // font on every paint).
        if (font == this
            || (FName == font->FName && FHeight == font->FHeight && FColor == font->FColor && FCharset == font->FCharset
                && FStyle == font->FStyle && FPitch == font->FPitch && FPixelsPerInch == font->FPixelsPerInch))
            return;
        // The fields are copied directly, not through the setters, so listeners hear of one change
        // instead of up to six. OnChange is not copied: this font keeps its own listener.
        FName = font->FName;
        FHeight = font->FHeight;
        FColor = font->FColor;
        FCharset = font->FCharset;
        FStyle = font->FStyle;
        FPitch = font->FPitch;
        FPixelsPerInch = font->FPixelsPerInch;
        Changed();
        return;
    }
    // A null source fails the cast as well and ends up here.
    TPersistent::Assign(source);
}

void TFont::Changed()
{
    // Listeners (a canvas that has the font selected) hear of the change while
    // the old GDI font still exists, so they can let go of it first.
    HFONT old = FHandle;
    // Cleared before OnChange, so a listener that calls Handle gets a font with the new
    // attributes, not the old one.
    FHandle = nullptr;
    if (OnChange)
        OnChange(this);
    if (old)
        DeleteObject(reinterpret_cast<HGDIOBJ>(old));
}

void TFont::ReleaseHandle()
{
    // Unlike Changed, this tells no listener; only the destructor calls it.
    if (FHandle) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(FHandle));
        FHandle = nullptr;
    }
}

} // namespace vcl
