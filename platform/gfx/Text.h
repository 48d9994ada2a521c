#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Forward.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gfx {

// What a caller asks for, in the terms of a Windows logical font.
struct FontSpec {
    std::string Name;      // face name as stored, e.g. "MS Sans Serif"
    int Height = 0;        // < 0: character height in pixels; > 0: cell height; 0: default size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1;       // DEFAULT_CHARSET; text is always code page 1252
};

struct FontMetrics {
    int Ascent = 0;
    int Descent = 0;
    int Height = 0;            // Ascent + Descent: the text height
    int InternalLeading = 0;   // Height minus the character height
    int ExternalLeading = 0;
    int AverageCharWidth = 0;
    int MaxCharWidth = 0;
};

// Flags of DrawText, with the values of their Windows counterparts.
namespace text_format {
inline constexpr std::uint32_t Center = 0x01;
inline constexpr std::uint32_t VCenter = 0x04;
inline constexpr std::uint32_t SingleLine = 0x20;
inline constexpr std::uint32_t NoPrefix = 0x800;
} // namespace text_format

// A face at one pixel size, found through fontconfig and rendered by FreeType.
// Open throws gfx::Error when no usable face exists.
class Font {
public:
    static std::shared_ptr<const Font> Open(const FontSpec& spec, int pixelsPerInch = 96);
    virtual ~Font() = default;

    virtual const FontSpec& Spec() const = 0;
    virtual const FontMetrics& Metrics() const = 0;
    virtual std::string FamilyName() const = 0;   // the face actually used
    virtual std::string FilePath() const = 0;
};

// Width and height of one line of 8-bit (code page 1252) text; with prefix
// processing '&' marks the next character and "&&" is one '&'.
Size MeasureText(const Font& font, std::string_view text, std::uint32_t format = 0);

// Draws text into layout (target coordinates), clipped to clip and the
// target, with grayscale antialiasing in the given colour (alpha ignored;
// target alpha left alone). Returns the height of the text drawn, 0 for none.
int DrawText(Bitmap& target, Rect clip, const Font& font, std::string_view text, Rect layout, std::uint32_t format,
    Color color);

// Code page 1252 byte to Unicode code point; the five unassigned bytes map to
// themselves, as Windows does.
char32_t Cp1252ToUnicode(unsigned char byte);

} // namespace gfx
