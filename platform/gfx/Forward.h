// SPDX-License-Identifier: MIT

#pragma once

namespace gfx {
struct Point;
struct Size;
struct Rect;
class Bitmap;
class Font;
class Error;
} // namespace gfx
