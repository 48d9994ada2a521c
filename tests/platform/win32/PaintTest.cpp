// SPDX-License-Identifier: MIT

#include "platform/gfx/Kernels.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The same two colours in two forms: COLORREF for the GDI calls, gfx::Color for comparing
// presented pixels.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr gfx::Color kRedPixel = gfx::MakeColor(255, 0, 0);
constexpr gfx::Color kBluePixel = gfx::MakeColor(0, 0, 255);

// Fills all that the DC lets through, so the pixels that change show the clip region itself.
void FillAll(HDC dc, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    const RECT everywhere { -1000, -1000, 1000, 1000 }; // far beyond the window: the DC clips
    FillRect(dc, &everywhere, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// A 40 x 30 frame with a 10 x 8 child at (10, 10); each window paints itself
// in its own colour, everywhere it can.
class PaintTest : public ::testing::Test {
public:
    // Both windows are created before this body runs, but their first WM_PAINT waits for the Pump
    // at the end. The colours and the reaction must therefore be in place before it.
    PaintTest()
    {
        colors[frame] = kBlue;
        colors[child] = kRed;
        recorder.React = [this](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // Windows without an entry in the map, such as the overlay of LayeredTest, are not
            // painted here.
            if (message != WM_PAINT || !colors.count(window))
                return std::nullopt;
            PAINTSTRUCT paint;
            // BeginPaint validates the update area. Without it WM_PAINT would be produced again
            // and again, and Pump could not run the queue empty.
            const HDC dc = BeginPaint(window, &paint);
            FillAll(dc, colors[window]);
            EndPaint(window, &paint);
            return 0;
        };
        host.Pump();
    }

    // The order of these members is needed: the child's initialiser uses the frame, and both use
    // the recorder.
    test::HeadlessHost host;
    test::MessageRecorder recorder;
    std::map<HWND, COLORREF> colors;
    HWND frame = recorder.CreateTopLevel({ 100, 100, 140, 130 });
    // The rectangle gives left, top, right and bottom in the frame's client coordinates, so the
    // child covers x 10 to 19 and y 10 to 17.
    HWND child = recorder.CreateChild(frame, { 10, 10, 20, 18 });
};

TEST_F(PaintTest, ChildPaintLandsClippedToTheChildAndIsPresented)
{
    EXPECT_GT(host.Backend().PresentCount(host.Native(frame)), 0);
    struct Probe {
        int x;
        int y;
        gfx::Color expected;
    };
    // The probes sit on both sides of the child's edges: (19, 17) is its last pixel, while (20,
    // 17) and (19, 18) are just past it. The last two are opposite corners of the frame.
    const Probe probes[] = { { 9, 10, kBluePixel }, { 10, 9, kBluePixel }, { 10, 10, kRedPixel }, { 19, 17, kRedPixel },
        { 20, 17, kBluePixel }, { 19, 18, kBluePixel }, { 0, 0, kBluePixel }, { 39, 29, kBluePixel } };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(host.PresentedPixel(frame, { p.x, p.y }), p.expected);
    }
}

TEST_F(PaintTest, DrawingOutsidePaintReachesTheScreenWhenTheQueueRunsEmpty)
{
    const int before = host.Backend().PresentCount(host.Native(frame));
    const HDC dc = GetDC(child);
    FillAll(dc, RGB(0, 255, 0));
    ReleaseDC(child, dc);
    EXPECT_EQ(host.Backend().PresentCount(host.Native(frame)), before); // not yet: the loop has not idled
    host.Pump();
    EXPECT_GT(host.Backend().PresentCount(host.Native(frame)), before);
    // Pixel (0, 0) of the child is (10, 10) of the frame. Its neighbour at (9, 9) keeps its blue,
    // so the large fill stayed inside the child.
    EXPECT_EQ(host.PresentedPixel(child, { 0, 0 }), gfx::MakeColor(0, 255, 0));
    EXPECT_EQ(host.PresentedPixel(frame, { 9, 9 }), kBluePixel);
}

TEST_F(PaintTest, AParentPaintingOverItsChildrenGetsThemRepaintedOnTop)
{
    const int childPaints = recorder.Count(child, WM_PAINT);
    // Only the frame is invalidated. Its fill covers the child's pixels too, and that is what must
    // bring the child one more WM_PAINT.
    InvalidateRect(frame, nullptr, FALSE);
    host.Pump();
    EXPECT_EQ(recorder.Count(child, WM_PAINT), childPaints + 1);
    EXPECT_EQ(host.PresentedPixel(frame, { 12, 12 }), kRedPixel);

    // A parent drawing that misses the child leaves the child alone.
    const HDC dc = GetDC(frame);
    const HBRUSH brush = CreateSolidBrush(kBlue);
    // The corner ends at 5 and the child starts at 10, so the two do not touch.
    const RECT corner { 0, 0, 5, 5 };
    FillRect(dc, &corner, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    ReleaseDC(frame, dc);
    host.Pump();
    EXPECT_EQ(recorder.Count(child, WM_PAINT), childPaints + 1);
}

TEST_F(PaintTest, UpdateAreaValidationAndUpdateWindow)
{
    RECT update {};
    // The fixture's Pump has painted everything, so no update area is left at the start.
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    const RECT part { 1, 2, 3, 4 };
    InvalidateRect(child, &part, FALSE);
    ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update.left, 1);
    EXPECT_EQ(update.bottom, 4);

    const int paints = recorder.Count(child, WM_PAINT);
    ASSERT_TRUE(UpdateWindow(child)); // sent at once, not queued
    EXPECT_EQ(recorder.Count(child, WM_PAINT), paints + 1);
    // With a null rectangle the call only tells whether an update area exists. The paint sent by
    // UpdateWindow has cleared it.
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));

    InvalidateRect(child, nullptr, FALSE);
    // Validating before the queue runs takes back the invalidation, so Pump finds nothing to
    // paint.
    ValidateRect(child, nullptr);
    host.Pump();
    EXPECT_EQ(recorder.Count(child, WM_PAINT), paints + 1);
}

TEST_F(PaintTest, EraseIsAskedOnlyWhenRequested)
{
    // The erase flag is kept with the update area until BeginPaint, which sends WM_ERASEBKGND only
    // if it is set. The log is cleared in each round, so the counts do not add up.
    for (const BOOL erase : { FALSE, TRUE }) {
        SCOPED_TRACE(erase);
        recorder.Clear();
        InvalidateRect(child, nullptr, erase);
        host.Pump();
        EXPECT_EQ(recorder.Count(child, WM_ERASEBKGND), erase ? 1 : 0);
    }
}

// The X server exposes a window as soon as it is mapped, before the program
// has painted it: the exposure waits for the paint, and one present carries
// the painted pixels. Later, with nothing to paint, an exposure is presented
// again when the loop idles.
TEST_F(PaintTest, AnExposureIsPresentedWithTheNextPaintedPixels)
{
    const HWND shown = recorder.CreateTopLevel({ 200, 100, 230, 120 });
    // Must be set before the Pump below, or the window's first WM_PAINT would find no colour for
    // it.
    colors[shown] = kRed;
    const backend::NativeId native = host.Native(shown);
    host.Backend().Expose(native, { 0, 0, 30, 20 });
    host.Pump();
    // The exposure and the first paint share one present. Two here would mean that the window was
    // also shown before it had its pixels.
    EXPECT_EQ(host.Backend().PresentCount(native), 1);
    EXPECT_EQ(host.PresentedPixel(shown, { 0, 0 }), kRedPixel);
    EXPECT_EQ(host.PresentedPixel(shown, { 29, 19 }), kRedPixel);

    const int paints = recorder.Count(shown, WM_PAINT);
    host.Backend().Expose(native, { 5, 5, 10, 10 });
    host.Pump();
    EXPECT_EQ(recorder.Count(shown, WM_PAINT), paints); // nothing was invalidated
    // The second present carries the pixels painted earlier, since no WM_PAINT came in between.
    EXPECT_EQ(host.Backend().PresentCount(native), 2);
    EXPECT_EQ(host.PresentedPixel(shown, { 5, 5 }), kRedPixel);
}

TEST_F(PaintTest, AHiddenChildDrawsNothing)
{
    ShowWindow(child, SW_HIDE);
    host.Pump();
    // Hiding the child uncovers this part of the frame, which must then be painted in the frame's
    // own colour.
    EXPECT_EQ(host.PresentedPixel(frame, { 12, 12 }), kBluePixel);
    // A DC can still be had for the hidden child, but its fill must not reach the frame's pixels.
    const HDC dc = GetDC(child);
    FillAll(dc, RGB(0, 255, 0));
    ReleaseDC(child, dc);
    host.Pump();
    EXPECT_EQ(host.PresentedPixel(frame, { 12, 12 }), kBluePixel);
}

// Handles nothing itself, so both the painting and the erasing are left to DefWindowProcA.
LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(PaintBackground, DefaultEraseFillsWithTheClassBackground)
{
    test::HeadlessHost host;
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    struct Case {
        const char* name;
        HBRUSH background;
        gfx::Color expected;
    };
    // A class background is either a real brush or a system colour index plus one cast to a brush
    // handle. The added one keeps index 0 apart from a null brush.
    const Case cases[] = {
        { "Brush", brush, gfx::MakeColor(1, 2, 3) },
        { "SystemColour", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1)), gfx::MakeColor(240, 240, 240) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WNDCLASSEXA windowClass {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &PlainProcedure;
        windowClass.hbrBackground = c.background;
        // Each case registers a class of its own, because a class name can be registered only
        // once. The string must outlive both calls that use its c_str().
        const std::string name = std::string("Background") + c.name;
        windowClass.lpszClassName = name.c_str();
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        const HWND window = CreateWindowExA(
            0, name.c_str(), "", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
        host.Pump();
        EXPECT_EQ(host.PresentedPixel(window, { 3, 3 }), c.expected);
    }
    // Deleted only after the loop, as the class of the first case paints with it.
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// A frame with a child under a pulse window: what the layered window shows
// and that the pointer goes through it.
class LayeredTest : public PaintTest {
public:
    LayeredTest()
    {
        // Shown without activation, so that the frame stays the active window.
        ShowWindow(pulse, SW_SHOWNOACTIVATE);
        // Three rows of four pixels: green, white and black. As the rows differ, a wrong source
        // offset shows in the result.
        const std::uint32_t pixels[] = { 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFFFFFFFF, 0xFFFFFFFF,
            0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000 };
        source = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(4, 3, 1, 32, pixels);
        // The bitmap that was selected before is kept, so that the destructor can put it back.
        previous = SelectObject(source, reinterpret_cast<HGDIOBJ>(bitmap));
        host.Pump();
    }
    ~LayeredTest() override
    {
        // The order matters: GDI does not delete a bitmap while it is selected into a DC, so the
        // old one goes back first.
        SelectObject(source, previous);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        DeleteDC(source);
    }

    // The defaults make a plain update with constant alpha on the overlay, so a test names only
    // what differs. Without a target the overlay is used.
    BOOL Update(POINT position, SIZE size, POINT from, BYTE alpha, BYTE format = 0, DWORD flags = ULW_ALPHA,
        HWND target = nullptr)
    {
        BLENDFUNCTION blend { AC_SRC_OVER, 0, alpha, format };
        return UpdateLayeredWindow(target ? target : pulse, nullptr, &position, &size, source, &from, 0, &blend, flags);
    }

    // Created 10 x 10 at the origin, so other bounds seen later come from the update.
    HWND pulse = CreateWindowExA(
        0x000800A8, recorder.ClassName(), "Shadow", 0x84000000, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC source = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST_F(LayeredTest, UpdateMovesSizesAndFillsTheOverlay)
{
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    // The source starts at row 1, so the 4 x 2 overlay takes the white row and then the black one.
    // The green row must not appear.
    ASSERT_TRUE(Update({ 110, 110 }, { 4, 2 }, { 0, 1 }, 128));
    const auto info = host.Backend().Window(host.Native(pulse));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->Visible);
    // gfx::Rect holds a position and a size, unlike RECT, whose right edge is 110 + 4 = 114.
    EXPECT_EQ(info->Bounds, (gfx::Rect { 110, 110, 4, 2 }));
    EXPECT_EQ(info->Alpha, 128);
    const gfx::Bitmap* content = host.Backend().Presented(host.Native(pulse));
    ASSERT_EQ(content->Dimensions(), (gfx::Size { 4, 2 }));
    EXPECT_EQ(content->Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(content->Pixel(3, 1), 0xFF000000u);
    RECT rect {};
    GetWindowRect(pulse, &rect);
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.right, 114);

    // Composed over the child (red) with the constant alpha, exactly as the GDI blend would.
    const gfx::Bitmap screen = host.Backend().Screen();
    // The child begins at screen position 100 + 10 = 110 both ways, so its red lies under the
    // whole overlay. Column 114 is the first one past it and stays unblended.
    EXPECT_EQ(screen.Pixel(110, 110), gfx::BlendConstant(kRedPixel, 0xFFFFFFFF, 128));
    EXPECT_EQ(screen.Pixel(113, 111), gfx::BlendConstant(kRedPixel, 0xFF000000, 128));
    EXPECT_EQ(screen.Pixel(114, 110), kRedPixel);

    EXPECT_EQ(GetActiveWindow(), active); // the pulse never takes the activation or the focus
    EXPECT_EQ(GetFocus(), focus);
}

TEST_F(LayeredTest, ThePointerGoesThroughToTheWindowBeneath)
{
    ASSERT_TRUE(Update({ 108, 108 }, { 4, 3 }, { 0, 0 }, 200));
    EXPECT_EQ(WindowFromPoint(POINT { 111, 111 }), child);
    recorder.Clear();
    host.Backend().Click({ 111, 111 });
    host.Pump();
    EXPECT_EQ(recorder.Count(child, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(recorder.Count(pulse, WM_LBUTTONDOWN), 0);
}

TEST_F(LayeredTest, UnsupportedUpdatesAreRefused)
{
    struct Case {
        const char* name;
        std::function<BOOL(LayeredTest&)> call;
    };
    // Except for the last, each case changes one thing in a call that would otherwise be accepted.
    const Case cases[] = {
        { "ColorKey",
            [](LayeredTest& t) {
                return t.Update({ 0, 0 }, { 4, 3 }, { 0, 0 }, 255, 0, ULW_COLORKEY);
            } },
        { "PerPixelAlpha",
            [](LayeredTest& t) {
                return t.Update({ 0, 0 }, { 4, 3 }, { 0, 0 }, 255, AC_SRC_ALPHA);
            } },
        { "SourceOutsideBitmap",
            [](LayeredTest& t) {
                // Starting at column 1, a width of 4 would need five columns, but the bitmap has
                // four.
                return t.Update({ 0, 0 }, { 4, 3 }, { 1, 0 }, 255);
            } },
        { "EmptySize",
            [](LayeredTest& t) {
                return t.Update({ 0, 0 }, { 0, 0 }, { 0, 0 }, 255);
            } },
        { "NotLayered",
            [](LayeredTest& t) {
                return t.Update({ 0, 0 }, { 4, 3 }, { 0, 0 }, 255, 0, ULW_ALPHA, t.frame);
            } },
        { "NoBlend",
            [](LayeredTest& t) {
                // Calls the function directly, since Update always passes a blend.
                POINT position {};
                SIZE size { 4, 3 };
                POINT from {};
                return UpdateLayeredWindow(t.pulse, nullptr, &position, &size, t.source, &from, 0, nullptr, ULW_ALPHA);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(*this));
        EXPECT_FALSE(win32::LastErrorText().empty());
    }
    // The constructor has already called ShowWindow, yet the backend window stays hidden until an
    // update succeeds. A refused one must not show it.
    EXPECT_FALSE(host.Backend().Window(host.Native(pulse))->Visible);
}

} // namespace
