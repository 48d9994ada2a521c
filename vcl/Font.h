// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Text.h"
#include "platform/win32/Types.h"
#include "vcl/Colors.h"
#include "vcl/Object.h"
#include "vcl/Persistent.h"
#include "vcl/Set.h"

#include <string>

namespace vcl {

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;

inline constexpr TFontCharset DEFAULT_FONT_CHARSET = 1;

// A font's attributes and the GDI font made from them on demand.
class TFont : public TPersistent {
public:
    TFont();
    ~TFont() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    // Points at the font's pixels per inch: Size = -Height * 72 / PixelsPerInch.
    int Size() const;
    void SetSize(int size);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch) { FPixelsPerInch = pixelsPerInch; }

    // The GDI font for these attributes; made when first asked for and again
    // after a change. Null if no face can be found.
    HFONT Handle();

    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void Changed();
    void ReleaseHandle();

    std::string FName = win32::kDialogFaceName;
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_FONT_CHARSET;
    TFontStyles FStyle;
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FPixelsPerInch = 96;
    HFONT FHandle = nullptr;
};

const struct TEnumInfo& FontStyleInfo();

} // namespace vcl
