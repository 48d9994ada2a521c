// SPDX-License-Identifier: MIT

// A helper for the end-to-end tests of the demo program: it knows what a
// check glyph must look like on the screen, computed from the skin strip
// (a state frame, with the strip's mark laid over it when the control is
// checked), and compares that with a screenshot in 8-bit binary PPM form
// (`import -window root -depth 8 shot.ppm`). A strip is a BMP file of 13 x 13
// frames or a PNG file of a strip drawn for another density, whose frames
// are as wide as the strip.
//
//   e2e-demo-glyph match SHOT.ppm X Y STRIP.bmp FRAME MARK [TOLERANCE]
//       exit 0 when the 13 x 13 pixels at screen (X,Y) show FRAME (0..4),
//       with the mark when MARK is 1; else 1, listing the differences.
//   e2e-demo-glyph identify SHOT.ppm X Y STRIP.bmp [X Y STRIP.bmp ...]
//       one line per glyph: every "FRAME:MARK" that its pixels show (several
//       when frames are alike), or "none".
//   e2e-demo-glyph between SHOT.ppm X Y STRIP.bmp FRAME MARK FRAME MARK
//       exit 0 when the glyph lies between two looks, as in mid-fade.
//   e2e-demo-glyph pulse SHOT.ppm BG.ppm X Y SIZE STRIP.bmp FRAME MARK ALPHAS TOLERANCE
//       exit 0 when the pulse window at (X,Y), SIZE pixels square, shows the
//       glyph enlarged and blended over BG.ppm with one of the constant
//       ALPHAS (comma-separated), printed as "alpha A".
//   e2e-demo-glyph sharp SHOT.ppm X Y STRIP.bmp SIDE FRAME MARK
//       exit 0 when the glyph at (X,Y) is the 13-pixel frame enlarged to SIDE
//       pixels by sharp bilinear: each pixel the mean of the frame's area it
//       covers (the mark likewise, then laid over it), within 2 a channel.
//       Else 1, listing the differences.
//   e2e-demo-glyph seek SHOT.ppm X Y RADIUS STRIP FRAME MARK
//       exit 0 when the glyph shows FRAME (with the mark when MARK is 1),
//       every pixel of it, with its top-left corner within RADIUS pixels of
//       (X,Y) on each axis; prints "at X Y". Else 1, listing the differences
//       at (X,Y).
//
// The mark's pixels are premultiplied: shown = mark + frame * (255 - a) / 255.
// The rounding of that blend is not fixed, so comparisons allow 1 unless a
// tolerance is given. Bad arguments or files end with status 2 and a message.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphSide = 13;
// The largest strip picture read: a frame of 1024 pixels a side.
constexpr int kLargestStripSide = 6 * 1024;
constexpr int kStateFrames = 5;
constexpr int kMarkFrame = 5;
constexpr int kDefaultTolerance = 1;
constexpr int kMismatchesListed = 8;

using Rgb = std::array<int, 3>;

// A usage or input error: reported as one line, with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot open '" + path + "'");
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

int ParseInt(const std::string& text, const char* what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw UsageError(std::string("bad ") + what + " '" + text + "'");
    return value;
}

// A screenshot: rows top-down, three bytes a pixel.
class Screen {
public:
    explicit Screen(const std::string& path)
        : FData(ReadFile(path))
    {
        // P6, then width, height and maximum value, separated by white space
        // and comments, then exactly one white-space byte before the pixels.
        std::size_t at = 0;
        if (FData.size() < 2 || FData[0] != 'P' || FData[1] != '6')
            throw UsageError("'" + path + "' is not a binary PPM file");
        at = 2;
        int fields[3] = {};
        for (int& field : fields) {
            SkipSpace(at);
            if (at >= FData.size() || FData[at] < '0' || FData[at] > '9')
                throw UsageError("'" + path + "' has a damaged PPM header");
            long value = 0;
            while (at < FData.size() && FData[at] >= '0' && FData[at] <= '9' && value <= 1'000'000)
                value = value * 10 + (FData[at++] - '0');
            if (value <= 0 || value > 1'000'000)
                throw UsageError("'" + path + "' has a PPM size or depth out of range");
            field = int(value);
        }
        if (fields[2] != 255)
            throw UsageError("'" + path + "' is not an 8-bit PPM file");
        ++at; // the one white-space byte after the header
        FWidth = fields[0];
        FHeight = fields[1];
        FPixels = at;
        if (FData.size() < FPixels || (FData.size() - FPixels) / 3 / std::size_t(FWidth) < std::size_t(FHeight))
            throw UsageError("'" + path + "' is shorter than its header says");
    }

    bool Holds(int x, int y, int width, int height) const
    {
        return x >= 0 && y >= 0 && width <= FWidth - x && height <= FHeight - y;
    }

    Rgb At(int x, int y) const
    {
        const std::size_t offset = FPixels + (std::size_t(y) * std::size_t(FWidth) + std::size_t(x)) * 3;
        return { FData[offset], FData[offset + 1], FData[offset + 2] };
    }

private:
    void SkipSpace(std::size_t& at) const
    {
        while (at < FData.size()) {
            if (FData[at] == '#') {
                while (at < FData.size() && FData[at] != '\n')
                    ++at;
            } else if (FData[at] == ' ' || FData[at] == '\t' || FData[at] == '\n' || FData[at] == '\r') {
                ++at;
            } else {
                return;
            }
        }
    }

    std::vector<std::uint8_t> FData;
    int FWidth = 0;
    int FHeight = 0;
    std::size_t FPixels = 0;
};

// A skin strip: frames of 13 x 13 pixels stacked from the top.
class Strip {
public:
    explicit Strip(const std::string& path)
    {
        const std::vector<std::uint8_t> data = ReadFile(path);
        try {
            FBitmap = gfx::IsPng(data) ? gfx::DecodePng(data, kLargestStripSide) : gfx::DecodeBmp(data);
        } catch (const std::exception& error) {
            throw UsageError("'" + path + "': " + error.what());
        }
        FSide = FBitmap.Width();
        if (FSide == 0 || FBitmap.Height() != (kMarkFrame + 1) * FSide || (!gfx::IsPng(data) && FSide != kGlyphSide))
            throw UsageError("'" + path + "' is not a strip of six square frames (13 x 13 in a BMP file)");
    }

    // The side of a frame.
    int Side() const { return FSide; }

    // The glyph pixel as the screen must show it: the state frame opaque
    // (its alpha bytes never count), the premultiplied mark over it.
    Rgb Shown(int frame, bool mark, int x, int y) const
    {
        const gfx::Color under = FBitmap.Pixel(x, frame * FSide + y);
        Rgb out { gfx::RedOf(under), gfx::GreenOf(under), gfx::BlueOf(under) };
        if (!mark)
            return out;
        const gfx::Color over = FBitmap.Pixel(x, kMarkFrame * FSide + y);
        const int alpha = gfx::AlphaOf(over);
        const Rgb markRgb { gfx::RedOf(over), gfx::GreenOf(over), gfx::BlueOf(over) };
        for (int c = 0; c < 3; ++c)
            out[c] = markRgb[c] + (out[c] * (255 - alpha) + 127) / 255;
        return out;
    }

private:
    gfx::Bitmap FBitmap;
    int FSide = 0;
};

int CheckFrame(int frame)
{
    if (frame < 0 || frame >= kStateFrames)
        throw UsageError("a state frame is 0 to 4, not " + std::to_string(frame));
    return frame;
}

bool CheckMark(int mark)
{
    if (mark != 0 && mark != 1)
        throw UsageError("the mark is 0 or 1, not " + std::to_string(mark));
    return mark == 1;
}

struct Mismatch {
    int X;
    int Y;
    Rgb Got;
    Rgb Expected;
};

std::vector<Mismatch> Compare(
    const Screen& screen, int left, int top, const Strip& strip, int frame, bool mark, int tolerance)
{
    std::vector<Mismatch> found;
    for (int y = 0; y < strip.Side(); ++y) {
        for (int x = 0; x < strip.Side(); ++x) {
            const Rgb got = screen.At(left + x, top + y);
            const Rgb expected = strip.Shown(frame, mark, x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - expected[c]) > tolerance) {
                    found.push_back({ x, y, got, expected });
                    break;
                }
            }
        }
    }
    return found;
}

void RequireGlyph(const Screen& screen, int x, int y, int side = kGlyphSide)
{
    if (!screen.Holds(x, y, side, side))
        throw UsageError("the glyph at (" + std::to_string(x) + "," + std::to_string(y) + ") is not on the screen");
}

int Match(const std::vector<std::string>& args)
{
    if (args.size() != 6 && args.size() != 7)
        throw UsageError("match SHOT.ppm X Y STRIP.bmp FRAME MARK [TOLERANCE]");
    const int x = ParseInt(args[1], "x");
    const int y = ParseInt(args[2], "y");
    const Screen screen(args[0]);
    RequireGlyph(screen, x, y);
    const Strip strip(args[3]);
    const int frame = CheckFrame(ParseInt(args[4], "frame"));
    const bool mark = CheckMark(ParseInt(args[5], "mark"));
    const int tolerance = args.size() == 7 ? ParseInt(args[6], "tolerance") : kDefaultTolerance;
    const std::vector<Mismatch> found = Compare(screen, x, y, strip, frame, mark, tolerance);
    if (found.empty())
        return 0;
    std::printf("%zu of %d pixels differ from frame %d%s\n", found.size(), kGlyphSide * kGlyphSide, frame,
        mark ? " with the mark" : "");
    for (std::size_t i = 0; i < found.size() && i < kMismatchesListed; ++i) {
        const Mismatch& m = found[i];
        std::printf("  glyph (%d,%d): got %d %d %d, expected %d %d %d\n", m.X, m.Y, m.Got[0], m.Got[1], m.Got[2],
            m.Expected[0], m.Expected[1], m.Expected[2]);
    }
    return 1;
}

// Every frame and mark a glyph shows, as "FRAME:MARK" words; "none" when
// nothing fits (a glyph in mid-fade, or covered).
std::string Shows(const Screen& screen, int left, int top, const Strip& strip)
{
    std::string shows;
    for (int frame = 0; frame < kStateFrames; ++frame) {
        for (const bool mark : { false, true }) {
            if (!Compare(screen, left, top, strip, frame, mark, kDefaultTolerance).empty())
                continue;
            if (!shows.empty())
                shows += ' ';
            shows += std::to_string(frame) + ':' + (mark ? '1' : '0');
        }
    }
    return shows.empty() ? "none" : shows;
}

int Identify(const std::vector<std::string>& args)
{
    if (args.size() < 4 || (args.size() - 1) % 3 != 0)
        throw UsageError("identify SHOT.ppm X Y STRIP.bmp [X Y STRIP.bmp ...]");
    const Screen screen(args[0]);
    std::vector<std::string> lines;
    for (std::size_t i = 1; i < args.size(); i += 3) {
        const int x = ParseInt(args[i], "x");
        const int y = ParseInt(args[i + 1], "y");
        RequireGlyph(screen, x, y);
        lines.push_back(Shows(screen, x, y, Strip(args[i + 2])));
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

// Whether the glyph lies between two looks, as in a cross-fade: every channel
// of every pixel within the range of its two ends (with the tolerance), and
// some pixel clearly away from both.
int Between(const std::vector<std::string>& args)
{
    if (args.size() != 8)
        throw UsageError("between SHOT.ppm X Y STRIP.bmp FROM_FRAME FROM_MARK TO_FRAME TO_MARK");
    const int x = ParseInt(args[1], "x");
    const int y = ParseInt(args[2], "y");
    const Screen screen(args[0]);
    RequireGlyph(screen, x, y);
    const Strip strip(args[3]);
    const int fromFrame = CheckFrame(ParseInt(args[4], "frame"));
    const bool fromMark = CheckMark(ParseInt(args[5], "mark"));
    const int toFrame = CheckFrame(ParseInt(args[6], "frame"));
    const bool toMark = CheckMark(ParseInt(args[7], "mark"));
    int outside = 0;
    int away = 0;
    for (int gy = 0; gy < kGlyphSide; ++gy) {
        for (int gx = 0; gx < kGlyphSide; ++gx) {
            const Rgb got = screen.At(x + gx, y + gy);
            const Rgb from = strip.Shown(fromFrame, fromMark, gx, gy);
            const Rgb to = strip.Shown(toFrame, toMark, gx, gy);
            bool awayHere = false;
            for (int c = 0; c < 3; ++c) {
                const int low = std::min(from[c], to[c]) - kDefaultTolerance;
                const int high = std::max(from[c], to[c]) + kDefaultTolerance;
                if (got[c] < low || got[c] > high) {
                    if (outside++ < kMismatchesListed)
                        std::printf("  glyph (%d,%d): %d %d %d is not between %d %d %d and %d %d %d\n", gx, gy, got[0],
                            got[1], got[2], from[0], from[1], from[2], to[0], to[1], to[2]);
                    break;
                }
                if (std::abs(got[c] - from[c]) > kDefaultTolerance && std::abs(got[c] - to[c]) > kDefaultTolerance)
                    awayHere = true;
            }
            away += awayHere ? 1 : 0;
        }
    }
    if (outside > 0) {
        std::printf("%d pixels lie outside the range of the two frames\n", outside);
        return 1;
    }
    if (away == 0) {
        std::printf("every pixel shows one of the two ends\n");
        return 1;
    }
    return 0;
}

std::vector<int> ParseList(const std::string& text, const char* what)
{
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        values.push_back(ParseInt(text.substr(start, comma - start), what));
        start = comma + 1;
    }
    return values;
}

// A pulse window over the form: the glyph enlarged to SIZE x SIZE at screen
// (X,Y), blended over what BG.ppm shows there with one of the constant alphas.
// Only the middles of the four edges are compared: there any enlargement
// (bilinear with clamped edges, or nearest) takes exactly the middle pixel of
// the frame's outer column or row. The pixels just outside must be those of
// BG.ppm. Prints the alphas that fit.
int Pulse(const std::vector<std::string>& args)
{
    if (args.size() != 10)
        throw UsageError("pulse SHOT.ppm BG.ppm X Y SIZE STRIP.bmp FRAME MARK ALPHA[,ALPHA...] TOLERANCE");
    const Screen screen(args[0]);
    const Screen background(args[1]);
    const int x = ParseInt(args[2], "x");
    const int y = ParseInt(args[3], "y");
    const int size = ParseInt(args[4], "size");
    const Strip strip(args[5]);
    const int frame = CheckFrame(ParseInt(args[6], "frame"));
    const bool mark = CheckMark(ParseInt(args[7], "mark"));
    const std::vector<int> alphas = ParseList(args[8], "alpha");
    const int tolerance = ParseInt(args[9], "tolerance");
    if (size < kGlyphSide || size % 2 == 0)
        throw UsageError("a pulse is an odd number of pixels wide, at least 13");
    if (!screen.Holds(x - 1, y - 1, size + 2, size + 2) || !background.Holds(x - 1, y - 1, size + 2, size + 2))
        throw UsageError("the pulse and the pixels around it are not on both screens");
    for (const int alpha : alphas) {
        if (alpha < 0 || alpha > 255)
            throw UsageError("an alpha is 0 to 255, not " + std::to_string(alpha));
    }

    constexpr int kMiddle = kGlyphSide / 2;
    const int centre = size / 2;
    struct Point {
        const char* Name;
        int ScreenX, ScreenY; // the pulse's pixel
        int GlyphX, GlyphY; // the frame pixel it shows
        int OutsideX, OutsideY; // the next pixel outward
    };
    const Point points[] = {
        { "left", x, y + centre, 0, kMiddle, x - 1, y + centre },
        { "right", x + size - 1, y + centre, kGlyphSide - 1, kMiddle, x + size, y + centre },
        { "top", x + centre, y, kMiddle, 0, x + centre, y - 1 },
        { "bottom", x + centre, y + size - 1, kMiddle, kGlyphSide - 1, x + centre, y + size },
    };
    const auto near = [tolerance](const Rgb& a, const Rgb& b) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a[c] - b[c]) > tolerance)
                return false;
        }
        return true;
    };
    int status = 0;
    for (const Point& p : points) {
        const Rgb outside = screen.At(p.OutsideX, p.OutsideY);
        const Rgb before = background.At(p.OutsideX, p.OutsideY);
        if (!near(outside, before)) {
            std::printf("just outside the %s edge (%d,%d): %d %d %d, expected %d %d %d as without the pulse\n", p.Name,
                p.OutsideX, p.OutsideY, outside[0], outside[1], outside[2], before[0], before[1], before[2]);
            status = 1;
        }
    }
    std::vector<int> fitting;
    for (const int alpha : alphas) {
        bool fits = true;
        for (const Point& p : points) {
            const Rgb source = strip.Shown(frame, mark, p.GlyphX, p.GlyphY);
            const Rgb under = background.At(p.ScreenX, p.ScreenY);
            Rgb expected {};
            for (int c = 0; c < 3; ++c)
                expected[c] = (source[c] * alpha + under[c] * (255 - alpha) + 127) / 255;
            fits = fits && near(screen.At(p.ScreenX, p.ScreenY), expected);
        }
        if (fits)
            fitting.push_back(alpha);
    }
    if (fitting.empty()) {
        std::printf("no alpha of %s fits the edges:", args[8].c_str());
        for (const Point& p : points) {
            const Rgb got = screen.At(p.ScreenX, p.ScreenY);
            const Rgb source = strip.Shown(frame, mark, p.GlyphX, p.GlyphY);
            const Rgb under = background.At(p.ScreenX, p.ScreenY);
            std::printf(" %s %d %d %d (glyph %d %d %d over %d %d %d);", p.Name, got[0], got[1], got[2], source[0],
                source[1], source[2], under[0], under[1], under[2]);
        }
        std::printf("\n");
        return 1;
    }
    for (const int alpha : fitting)
        std::printf("alpha %d\n", alpha);
    return status;
}

// The 13-pixel frame's pixel (x, y) of a side-pixel enlargement: the mean of
// the frame area the pixel covers, computed here in floating point, apart
// from the program's own integer kernels.
std::array<double, 4> AreaMean(const gfx::Bitmap& strip, int frame, int side, int x, int y)
{
    const double step = double(kGlyphSide) / side;
    std::array<double, 4> sum {};
    for (int j = 0; j < kGlyphSide; ++j) {
        const double height = std::min((y + 1) * step, j + 1.0) - std::max(y * step, double(j));
        if (height <= 0)
            continue;
        for (int i = 0; i < kGlyphSide; ++i) {
            const double width = std::min((x + 1) * step, i + 1.0) - std::max(x * step, double(i));
            if (width <= 0)
                continue;
            const gfx::Color pixel = strip.Pixel(i, frame * kGlyphSide + j);
            const int channels[4] = { gfx::RedOf(pixel), gfx::GreenOf(pixel), gfx::BlueOf(pixel), gfx::AlphaOf(pixel) };
            for (int c = 0; c < 4; ++c)
                sum[std::size_t(c)] += channels[c] * width * height;
        }
    }
    for (double& channel : sum)
        channel /= step * step;
    return sum;
}

int Sharp(const std::vector<std::string>& args)
{
    if (args.size() != 7)
        throw UsageError("sharp SHOT.ppm X Y STRIP.bmp SIDE FRAME MARK");
    const Screen screen(args[0]);
    const int x = ParseInt(args[1], "x");
    const int y = ParseInt(args[2], "y");
    const std::vector<std::uint8_t> data = ReadFile(args[3]);
    gfx::Bitmap strip;
    try {
        strip = gfx::DecodeBmp(data);
    } catch (const std::exception& error) {
        throw UsageError("'" + args[3] + "': " + error.what());
    }
    if (strip.Width() != kGlyphSide || strip.Height() != (kMarkFrame + 1) * kGlyphSide)
        throw UsageError("'" + args[3] + "' is not a strip of six 13 x 13 frames");
    const int side = ParseInt(args[4], "side");
    const int frame = CheckFrame(ParseInt(args[5], "frame"));
    const bool mark = CheckMark(ParseInt(args[6], "mark"));
    if (side < kGlyphSide || side > 16 * kGlyphSide)
        throw UsageError("a side is 13 to 208 pixels");
    RequireGlyph(screen, x, y, side);
    constexpr double kTolerance = 2;
    int differing = 0;
    for (int gy = 0; gy < side; ++gy) {
        for (int gx = 0; gx < side; ++gx) {
            std::array<double, 4> expected = AreaMean(strip, frame, side, gx, gy);
            if (mark) {
                const std::array<double, 4> over = AreaMean(strip, kMarkFrame, side, gx, gy);
                for (int c = 0; c < 3; ++c)
                    expected[std::size_t(c)] = over[std::size_t(c)] + expected[std::size_t(c)] * (255 - over[3]) / 255;
            }
            const Rgb got = screen.At(x + gx, y + gy);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(got[std::size_t(c)] - expected[std::size_t(c)]) <= kTolerance;
            if (near)
                continue;
            if (differing++ < kMismatchesListed)
                std::printf("  glyph (%d,%d): got %d %d %d, expected %.1f %.1f %.1f\n", gx, gy, got[0], got[1], got[2],
                    expected[0], expected[1], expected[2]);
        }
    }
    if (differing == 0)
        return 0;
    std::printf("%d of %d pixels differ from frame %d%s enlarged to %d\n", differing, side * side, frame,
        mark ? " with the mark" : "", side);
    return 1;
}

int Seek(const std::vector<std::string>& args)
{
    if (args.size() != 7)
        throw UsageError("seek SHOT.ppm X Y RADIUS STRIP FRAME MARK");
    const Screen screen(args[0]);
    const int x = ParseInt(args[1], "x");
    const int y = ParseInt(args[2], "y");
    const int radius = ParseInt(args[3], "radius");
    const Strip strip(args[4]);
    const int frame = CheckFrame(ParseInt(args[5], "frame"));
    const bool mark = CheckMark(ParseInt(args[6], "mark"));
    if (radius < 0)
        throw UsageError("a radius is not negative");
    RequireGlyph(screen, x, y, strip.Side());
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!screen.Holds(x + dx, y + dy, strip.Side(), strip.Side()))
                continue;
            if (Compare(screen, x + dx, y + dy, strip, frame, mark, kDefaultTolerance).empty()) {
                std::printf("at %d %d\n", x + dx, y + dy);
                return 0;
            }
        }
    }
    const std::vector<Mismatch> found = Compare(screen, x, y, strip, frame, mark, kDefaultTolerance);
    std::printf("nowhere within %d pixels; at (%d,%d) %zu of %d pixels differ from frame %d%s\n", radius, x, y,
        found.size(), strip.Side() * strip.Side(), frame, mark ? " with the mark" : "");
    for (std::size_t i = 0; i < found.size() && i < kMismatchesListed; ++i) {
        const Mismatch& m = found[i];
        std::printf("  glyph (%d,%d): got %d %d %d, expected %d %d %d\n", m.X, m.Y, m.Got[0], m.Got[1], m.Got[2],
            m.Expected[0], m.Expected[1], m.Expected[2]);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> all(argv + 1, argv + argc);
    try {
        if (all.empty())
            throw UsageError("usage: e2e-demo-glyph match|identify|between|pulse|seek|sharp ...");
        const std::vector<std::string> args(all.begin() + 1, all.end());
        if (all[0] == "match")
            return Match(args);
        if (all[0] == "identify")
            return Identify(args);
        if (all[0] == "between")
            return Between(args);
        if (all[0] == "pulse")
            return Pulse(args);
        if (all[0] == "seek")
            return Seek(args);
        if (all[0] == "sharp")
            return Sharp(args);
        throw UsageError("unknown command '" + all[0] + "'");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e-demo-glyph: %s\n", error.what());
        return 2;
    }
}
