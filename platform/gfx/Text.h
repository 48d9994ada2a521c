// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Forward.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// What a caller asks for, in the terms of a Windows logical font.
struct FontSpec {
    std::string Name; // face name as stored, e.g. "MS Sans Serif"
    int Height = 0; // < 0: character height in pixels; > 0: cell height; 0: default size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1; // DEFAULT_CHARSET; text is always code page 1252

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The measurements of a font in whole pixels, with the meanings of the Windows
// text metrics: Height = Ascent + Descent, and InternalLeading = Height minus
// the character height (the em size).
struct FontMetrics {
    int Ascent = 0;
    int Descent = 0;
    int Height = 0; // Ascent + Descent: the text height
    int InternalLeading = 0; // Height minus the character height
    int ExternalLeading = 0;
    int AverageCharWidth = 0;
    int MaxCharWidth = 0;
};

// Flags of DrawText, with the values of their Windows counterparts. Left and
// top alignment are the defaults (no flag). Without SingleLine the text breaks
// at CR, LF and CR LF, and the vertical flags are ignored, as on Windows.
namespace text_format {
inline constexpr std::uint32_t Center = 0x01;
inline constexpr std::uint32_t Right = 0x02;
inline constexpr std::uint32_t VCenter = 0x04;
inline constexpr std::uint32_t Bottom = 0x08;
inline constexpr std::uint32_t SingleLine = 0x20;
inline constexpr std::uint32_t NoClip = 0x100;
inline constexpr std::uint32_t NoPrefix = 0x800;
// Every flag MeasureText and DrawText understand; any other bit makes them refuse.
inline constexpr std::uint32_t Supported = Center | Right | VCenter | Bottom | SingleLine | NoClip | NoPrefix;
} // namespace text_format

// A face at one pixel size, found through fontconfig and rendered by FreeType.
// Glyphs are rendered on first use and kept; a Font may be shared between
// threads.
class Font {
public:
    // The largest character or cell height accepted, in pixels.
    static constexpr int kMaxHeight = 1000;

    // Finds the face for spec.Name (a Windows face name that is not installed is
    // mapped to a close family) and opens it. Fonts are shared: asking twice for
    // the same spec gives the same object while it is alive. Throws gfx::Error
    // when no usable face exists or the height is out of range.
    static std::shared_ptr<const Font> Open(const FontSpec& spec, int pixelsPerInch = 96);
    // Opens one font file, bypassing the face look-up; spec.Name is only kept.
    // Throws gfx::Error naming the file when it cannot be read as a font.
    static std::shared_ptr<const Font> OpenFile(const std::string& path, const FontSpec& spec, int pixelsPerInch = 96);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    const FontSpec& Spec() const;
    const FontMetrics& Metrics() const;
    std::string FamilyName() const; // the face actually used
    std::string FilePath() const;
    // The em size in pixels that the glyphs are rendered at, rounded.
    int CharacterHeight() const;
    // Whether bold or italic had to be synthesised because the family has no such face.
    bool IsSyntheticBold() const;
    bool IsSyntheticItalic() const;
    // Advance width in whole pixels of one code page 1252 character.
    int Advance(unsigned char character) const;

private:
    struct Impl;
    friend struct FontAccess;
    // Lets only Open and OpenFile construct a Font, through make_shared.
    class PassKey {
        friend struct FontAccess;
        PassKey() = default;
    };

public:
    Font(PassKey, std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> FImpl;
};

// Text as prefix processing shows it: '&' marks the next character and is
// not shown, "&&" is one '&', a trailing '&' is dropped. The places (in the
// result) of the marked characters are added to marked when it is given.
std::string StripPrefixes(std::string_view text, std::vector<std::size_t>* marked = nullptr);

// Width and height of 8-bit (code page 1252) text; with prefix processing
// '&' marks the next character and "&&" is one '&'. The width is the sum of
// the characters' integer advances (no kerning, as Windows' text output);
// the height is one text height per line. Unsupported flags give {0, 0}.
Size MeasureText(const Font& font, std::string_view text, std::uint32_t format = 0);

// Draws text into layout (target coordinates), clipped to clip and the target
// and, unless NoClip is given, to layout, with grayscale antialiasing in the
// given colour (alpha ignored; target alpha left alone). With a background
// colour each line's cell is filled with it first, as Windows' opaque
// background mode does. Returns what Windows' DrawText returns: the height of
// the text, or with VCenter or Bottom on a single line the distance from the
// top of layout to the bottom of the text; 0 for an empty text or unsupported
// flags, which draw nothing. When written is given it receives the bounds of
// every pixel changed (empty when none).
int DrawText(Bitmap& target, Rect clip, const Font& font, std::string_view text, Rect layout, std::uint32_t format,
    Color color, std::optional<Color> background = std::nullopt, Rect* written = nullptr);

// Code page 1252 byte to Unicode code point; the five unassigned bytes map to
// themselves, as Windows does.
char32_t Cp1252ToUnicode(unsigned char byte);
// Code page 1252 text as UTF-8, every byte with its character.
std::string Utf8FromCp1252(std::string_view text);

} // namespace gfx
