// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Fonts as the class library keeps them.

#include "platform/win32/Text.h"
#include "platform/win32/Types.h"
#include "vcl/Colors.h"
#include "vcl/Object.h"
#include "vcl/Persistent.h"
#include "vcl/Set.h"

#include <string>

namespace vcl {

/// One of the ways a font can be drawn besides its face and size.
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
/// The set of a font's styles.
using TFontStyles = TSet<TFontStyle>;
/// Whether a font's characters share one width; kept and stored, not used to pick a face.
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
/// A character set number as stored forms give it; text is code page 1252 whatever it says.
using TFontCharset = std::uint8_t;

/// The character set of a new font.
inline constexpr TFontCharset DEFAULT_FONT_CHARSET = 1;

/// A font's attributes and the GDI font made from them on demand.
class TFont : public TPersistent {
public:
    /// The dialog face at a height of -11 pixels (8 points at 96 pixels per inch), in the window
    /// text colour.
    TFont();
    /// Deletes the GDI font, if one was made.
    ~TFont() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The face name, matched to an installed face when the font is made; an empty name is ignored.
    ///@{
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    ///@}
    /// The height in pixels, negative for the character height without the internal leading, as in
    /// LOGFONTA.
    ///@{
    int Height() const { return FHeight; }
    void SetHeight(int height);
    ///@}
    /// Points at the font's pixels per inch: Size = -Height * 72 / PixelsPerInch.
    int Size() const;
    /// Sets Height from a size in points at PixelsPerInch, rounded to the nearest pixel.
    void SetSize(int size);
    /// The text colour; not part of the GDI font, so a change only fires OnChange.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    ///@}
    /// The stored character set number.
    ///@{
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset);
    ///@}
    /// Bold, italic, underlined or struck out.
    ///@{
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    ///@}
    /// The stored pitch.
    ///@{
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch);
    ///@}
    /// The density that Size converts at; setting it changes neither Height nor the GDI font.
    ///@{
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch) { FPixelsPerInch = pixelsPerInch; }
    ///@}

    /// The GDI font for these attributes; made when first asked for and again
    /// after a change. Null if no face can be found.
    HFONT Handle();

    /// Takes every attribute from another TFont; anything else raises EConvertError.
    void Assign(const TPersistent* source) override;

    /// Fired after an attribute changed.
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

/// The names the font styles are stored under ("fsBold"), for property tables.
const struct TEnumInfo& FontStyleInfo();

} // namespace vcl
