// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"

namespace skingen {

// A sheet for looking at the artwork: every strip's five state frames, plain
// and with the mark laid over them as the control lays it, on the current and
// on the classic button face, enlarged pixel for pixel; the checked normal
// frame smoothly enlarged to the size the pulse reaches; and the icon.
gfx::Bitmap DrawPreview();

} // namespace skingen
