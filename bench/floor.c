// SPDX-License-Identifier: MIT

/*
 * The floor for the demo's whole-process figures: the least a program must
 * do to show the demo's window with its text on an X server. It opens a
 * fixed 305 x 161 window centred on the screen with plain Xlib, finds the
 * form's font through fontconfig, and on the first Expose renders the nine
 * check-box captions with FreeType into a client-sized image in memory,
 * which it puts on the window in one request. It then waits until the
 * window is closed (or the process is signalled).
 *
 * With --fades it also does the least the demo's hover fades need on the
 * screen: when the pointer comes over an enabled control, it puts the
 * glyph's 13 x 13 pixels once every 10 ms for eighteen ticks and the whole
 * control on the nineteenth. Nothing is blended: the
 * pixels of the first image go out again. So a pointer sweep over the
 * controls wakes it as often as the demo and sends as much. Leaving a
 * control repaints it whole, as the demo does whether a fade ran or not.
 *
 * Usage: floor-demo [--ready] [--fades]
 *   --ready  print READY once the first image has reached the server
 *   --fades  put pixels as the demo's hover fades do
 */

/* For clock_gettime in strict C11. */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kWidth = 305, kHeight = 161, kGlyphSide = 13, kFontPixels = 11 };
enum { kFadeTicks = 19, kTickMilliseconds = 10, kDisabledControl = 2 };

static const uint32_t kFaceColour = 0xF0F0F0; /* the form's button-face grey */
static const uint32_t kCaptionColour = 0x443A28; /* the demo's caption colour as 0xRRGGBB */

/* Where each caption is centred: the rectangle of its control right of the glyph. */
struct Caption {
    int left, top, width, height;
    const char* text;
};

static const struct Caption kCaptions[] = {
    { 24, 16, 81, 13, "NimboCheck" },
    { 24, 32, 81, 13, "NimboCheck" },
    { 24, 48, 81, 13, "NimboCheck" },
    { 8 + 16, 72 + 20, 81, 13, "NimboRadio" },
    { 8 + 16, 72 + 36, 81, 13, "NimboRadio" },
    { 8 + 16, 72 + 52, 81, 13, "NimboRadio" },
    { 176, 24, 81, 13, "XP style" },
    { 176, 56, 89, 13, "Vista style" },
    { 176, 88, 100, 20, "MacOS style" },
};

static void Fail(const char* what)
{
    fprintf(stderr, "floor-demo: %s\n", what);
    exit(1);
}

/* The file of the face that best matches the form's font, as fontconfig picks it. */
static FT_Face OpenFace(FT_Library library)
{
    if (!FcInit())
        Fail("fontconfig cannot start");
    FcPattern* pattern = FcNameParse((const FcChar8*)"MS Sans Serif");
    if (!pattern)
        Fail("fontconfig cannot parse the font name");
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kFontPixels);
    FcConfigSubstitute(NULL, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(NULL, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = NULL;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
        Fail("no font found");
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Face face;
    if (FT_New_Face(library, (const char*)file, index, &face) != 0)
        Fail("the font cannot be opened");
    FcPatternDestroy(match);
    if (FT_Set_Pixel_Sizes(face, 0, kFontPixels) != 0)
        Fail("the font has no such size");
    return face;
}

static int TextWidth(FT_Face face, const char* text)
{
    int width = 0;
    for (const char* c = text; *c; ++c) {
        if (FT_Load_Char(face, (unsigned char)*c, FT_LOAD_DEFAULT) == 0)
            width += (int)(face->glyph->advance.x >> 6);
    }
    return width;
}

static uint32_t Mix(uint32_t under, uint32_t over, unsigned coverage)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF;
        const unsigned b = (over >> shift) & 0xFF;
        result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

/* One line of text, centred in its rectangle, blended over the pixels. */
static void DrawCaption(uint32_t* pixels, FT_Face face, const struct Caption* caption)
{
    const int left = caption->left + kGlyphSide;
    const int width = caption->width - kGlyphSide;
    const int ascent = (int)(face->size->metrics.ascender >> 6);
    const int descent = (int)(-face->size->metrics.descender >> 6);
    int penX = left + (width - TextWidth(face, caption->text)) / 2;
    const int baseline = caption->top + (caption->height - (ascent + descent)) / 2 + ascent;
    for (const char* c = caption->text; *c; ++c) {
        if (FT_Load_Char(face, (unsigned char)*c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap* bitmap = &glyph->bitmap;
        for (unsigned row = 0; row < bitmap->rows; ++row) {
            const int y = baseline - glyph->bitmap_top + (int)row;
            if (y < 0 || y >= kHeight)
                continue;
            for (unsigned column = 0; column < bitmap->width; ++column) {
                const int x = penX + glyph->bitmap_left + (int)column;
                if (x < 0 || x >= kWidth)
                    continue;
                const unsigned coverage = bitmap->buffer[row * (unsigned)bitmap->pitch + column];
                uint32_t* pixel = &pixels[y * kWidth + x];
                *pixel = Mix(*pixel, kCaptionColour, coverage);
            }
        }
        penX += (int)(glyph->advance.x >> 6);
    }
}

static long long NowMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* The enabled control under a point of the client area, or -1. */
static int ControlAt(int x, int y)
{
    for (int i = 0; i < (int)(sizeof kCaptions / sizeof kCaptions[0]); ++i) {
        const struct Caption* c = &kCaptions[i];
        if (i != kDisabledControl && x >= c->left && x < c->left + c->width && y >= c->top && y < c->top + c->height)
            return i;
    }
    return -1;
}

/* A hover fade as the screen sees it: which control, and its ticks so far. */
struct Fade {
    int control; /* -1 while none runs */
    int ticks;
    long long due;
};

static void PutControl(Display* display, Window window, GC gc, XImage* image, int control, int glyphOnly)
{
    const struct Caption* c = &kCaptions[control];
    const int top = glyphOnly ? c->top + (c->height - kGlyphSide) / 2 : c->top;
    XPutImage(display, window, gc, image, c->left, top, c->left, top, glyphOnly ? kGlyphSide : (unsigned)c->width,
        glyphOnly ? kGlyphSide : (unsigned)c->height);
}

int main(int argc, char** argv)
{
    int announce = 0;
    int fades = 0;
    for (int i = 1; i < argc; ++i) {
        announce |= strcmp(argv[i], "--ready") == 0;
        fades |= strcmp(argv[i], "--fades") == 0;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display)
        Fail("cannot open the display");
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int x = (DisplayWidth(display, screen) - kWidth) / 2;
    const int y = (DisplayHeight(display, screen) - kHeight) / 2;

    /* No background: the server clears nothing, the first image is the first pixels. */
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    /* Pointer moves too, as the demo's window hears them: the sweep's floor. */
    attributes.event_mask = ExposureMask | StructureNotifyMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    const Window window = XCreateWindow(display, root, x, y, kWidth, kHeight, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);

    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PSize | PMinSize | PMaxSize | USPosition;
    size->x = x;
    size->y = y;
    size->width = size->min_width = size->max_width = kWidth;
    size->height = size->min_height = size->max_height = kHeight;
    XSetWMNormalHints(display, window, size);
    XFree(size);
    XStoreName(display, window, "TNimboCheck Example (floor)");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);

    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        Fail("FreeType cannot start");
    FT_Face face = OpenFace(library);

    uint32_t* pixels = malloc(sizeof(uint32_t) * kWidth * kHeight);
    if (!pixels)
        Fail("out of memory");
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
        ZPixmap, 0, (char*)pixels, kWidth, kHeight, 32, kWidth * 4);
    if (!image || image->bits_per_pixel != 32)
        Fail("the screen is not 32 bits per pixel");
    const GC gc = XCreateGC(display, window, 0, NULL);

    int drawn = 0;
    struct Fade fade = { -1, 0, 0 };
    int hovered = -1;
    for (;;) {
        if (fade.control >= 0 && !XPending(display)) {
            const long long left = fade.due - NowMilliseconds();
            struct pollfd connection = { ConnectionNumber(display), POLLIN, 0 };
            if (left <= 0 || poll(&connection, 1, (int)left) == 0) {
                fade.due = NowMilliseconds() + kTickMilliseconds;
                PutControl(display, window, gc, image, fade.control, ++fade.ticks < kFadeTicks);
                if (fade.ticks == kFadeTicks)
                    fade.control = -1;
                XFlush(display);
                continue;
            }
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow)
            break;
        if (fades && drawn && (event.type == MotionNotify || event.type == LeaveNotify)) {
            const int under = event.type == MotionNotify ? ControlAt(event.xmotion.x, event.xmotion.y) : -1;
            if (under != hovered) {
                if (hovered >= 0)
                    PutControl(display, window, gc, image, hovered, 0);
                fade.control = under;
                fade.ticks = 0;
                fade.due = NowMilliseconds() + kTickMilliseconds;
                hovered = under;
            }
            continue;
        }
        if (event.type != Expose)
            continue;
        if (!drawn) {
            for (int i = 0; i < kWidth * kHeight; ++i)
                pixels[i] = kFaceColour;
            for (size_t i = 0; i < sizeof kCaptions / sizeof kCaptions[0]; ++i)
                DrawCaption(pixels, face, &kCaptions[i]);
            drawn = 1;
        }
        XPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(display, False);
        if (announce && drawn == 1) {
            printf("READY\n");
            fflush(stdout);
            drawn = 2;
        }
    }

    XFreeGC(display, gc);
    XDestroyImage(image); /* frees the pixels too */
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
