// SPDX-License-Identifier: MIT

#include "vcl/Colors.h"

#include "platform/win32/User.h"
#include "vcl/TypeInfo.h"

namespace vcl {

// Turns stored colour values into colours GDI can draw with, and supplies the table that links
// colour names to those values. A stored value is either plain RGB or a system colour's index
// under a marker byte, and the table keeps system colours in that marked form, so they are looked
// up at drawing time.
COLORREF ColorToRGB(TColor color)
{
    // The marker byte 0xFF sets the sign bit, so system colours are the negative values. For
    // example, clBtnFace is 0xFF00000F, and masking with 0xFF leaves 15, the index given to
    // GetSysColor.
    if (color < 0)
        return GetSysColor(int(unsigned(color) & 0xFF));
    // Other values pass through unchanged, clNone and clDefault included, as both are positive.
    return COLORREF(color);
}

const TIdentMap& ColorIdents()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const TIdentMap idents { {
        { "clBlack", clBlack },
        { "clMaroon", clMaroon },
        { "clGreen", clGreen },
        { "clOlive", clOlive },
        { "clNavy", clNavy },
        { "clPurple", clPurple },
        { "clTeal", clTeal },
        { "clGray", clGray },
        { "clSilver", clSilver },
        { "clRed", clRed },
        { "clLime", clLime },
        { "clYellow", clYellow },
        { "clBlue", clBlue },
        { "clFuchsia", clFuchsia },
        { "clAqua", clAqua },
        { "clWhite", clWhite },
        { "clScrollBar", clScrollBar },
        { "clBackground", clBackground },
        { "clActiveCaption", clActiveCaption },
        { "clInactiveCaption", clInactiveCaption },
        { "clMenu", clMenu },
        { "clWindow", clWindow },
        { "clWindowFrame", clWindowFrame },
        { "clMenuText", clMenuText },
        { "clWindowText", clWindowText },
        { "clCaptionText", clCaptionText },
        { "clActiveBorder", clActiveBorder },
        { "clInactiveBorder", clInactiveBorder },
        { "clAppWorkSpace", clAppWorkSpace },
        { "clHighlight", clHighlight },
        { "clHighlightText", clHighlightText },
        { "clBtnFace", clBtnFace },
        { "clBtnShadow", clBtnShadow },
        { "clGrayText", clGrayText },
        { "clBtnText", clBtnText },
        { "clInactiveCaptionText", clInactiveCaptionText },
        { "clBtnHighlight", clBtnHighlight },
        { "cl3DDkShadow", cl3DDkShadow },
        { "cl3DLight", cl3DLight },
        { "clInfoText", clInfoText },
        { "clInfoBk", clInfoBk },
        { "clNone", clNone },
        { "clDefault", clDefault },
    } };
    return idents;
}

} // namespace vcl
