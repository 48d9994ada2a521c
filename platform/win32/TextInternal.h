// SPDX-License-Identifier: MIT

#pragma once

// Internal to platform/win32: font objects, for the rest of the GDI (stock
// objects, GetObjectA, selecting into DCs) and for the text functions.

#include "platform/gfx/Forward.h"
#include "platform/win32/Text.h"

#include <memory>

namespace win32 {

struct DeviceContext;

// The font behind a handle, or null for a handle that is not (or no longer) a font.
std::shared_ptr<const gfx::Font> LookupFont(HFONT font);
// The font a DC draws with: its selected font, or the default GUI font when
// none is selected; null when the selected handle is stale.
std::shared_ptr<const gfx::Font> FontOfDC(const DeviceContext& dc);
// GetObjectA for a font object: copies its LOGFONTA into buffer when size
// allows and returns the bytes copied; a null buffer asks for the size. 0 for
// a handle that is not a font or a buffer too small.
int GetFontObject(HFONT font, int size, void* buffer);
// The stock font of a GetStockObject index (DEFAULT_GUI_FONT and its
// kin), or null for another index or when no face can be found at all.
// Stock fonts are never deleted.
HFONT StockFont(int index);

} // namespace win32
