// SPDX-License-Identifier: MIT

#include "platform/win32/Gdi.h"
#include "platform/win32/Icons.h"
#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using ::testing::ElementsAre;

namespace {

// Exercises top-level and child windows through the Windows-shaped API over a headless backend:
// creation and its refusal, destruction, handles, styles, text, geometry, subclassing, icons and
// shutdown. Most tests create windows of the recorder's class, act through an API call or a
// simulated backend event, and then compare the logged messages with the expected order. A React
// hook can answer a message itself or return nullopt to let it take its usual course. Events
// raised on the backend reach the windows when the host is pumped, so those tests pump before they
// look at the result.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Used together with kPulseStyle: creation accepts the pair, and the backend window that results
// is an overlay and not a frame.
constexpr DWORD kPulseExStyle = 0x000800A8;
constexpr DWORD kPulseStyle = 0x84000000;

class WindowTest : public ::testing::Test {
protected:
    test::HeadlessHost host;
    test::MessageRecorder recorder;
};

// Narrows the log to the messages of a window's beginning and end, in the order they came, so that
// expectations need not list paints, activation and the like.
std::vector<UINT> Lifecycle(const test::MessageRecorder& recorder, HWND window)
{
    return recorder.Ids(window, { WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_DESTROY, WM_NCDESTROY });
}

TEST_F(WindowTest, CreationPassesTheCreationDataToNcCreateAndCreate)
{
    // Only the address counts: it is the creation parameter that both messages must carry.
    int marker = 0;
    std::vector<LPVOID> seen;
    recorder.React = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // lParam points to a CREATESTRUCTA in these two messages only; reading it that way in
        // another would be wrong.
        if (message == WM_NCCREATE || message == WM_CREATE)
            seen.push_back(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        return std::nullopt;
    };
    const HWND window = CreateWindowExA(
        0, recorder.ClassName(), "Title", kFrameStyle, 10, 20, 300, 200, nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(window, nullptr);
    EXPECT_THAT(seen, ElementsAre(&marker, &marker));
    EXPECT_THAT(Lifecycle(recorder, window), ElementsAre(WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE));
    const test::LoggedMessage& size = *std::find_if(
        recorder.Log.begin(), recorder.Log.end(), [](const test::LoggedMessage& m) { return m.Id == WM_SIZE; });
    // The width is in the low word and the height in the high word. The client area is the full
    // 300 x 200 asked for, with nothing taken off for the caption.
    EXPECT_EQ(size.LParam, MAKELPARAM(300, 200));
}

// One way for a window procedure to refuse its own creation: the message it answers, the answer
// that means no, and the lifecycle messages that must follow. The refusing answers differ: 0 for
// WM_NCCREATE, -1 for WM_CREATE.
struct RefusedCreation {
    const char* name;
    UINT refused;
    LRESULT answer;
    std::vector<UINT> expected;
};

class RefusedCreationTest : public WindowTest, public ::testing::WithParamInterface<RefusedCreation> { };

TEST_P(RefusedCreationTest, FailsAndLeavesNoWindow)
{
    const RefusedCreation& c = GetParam();
    HWND seenWindow = nullptr;
    recorder.React = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Creation returns null in these cases, so the procedure is the only place where the
        // handle can be learnt.
        seenWindow = window;
        if (message == c.refused)
            return c.answer;
        return std::nullopt;
    };
    EXPECT_EQ(recorder.CreateTopLevel({ 0, 0, 50, 50 }), nullptr);
    EXPECT_EQ(Lifecycle(recorder, seenWindow), c.expected);
    EXPECT_FALSE(IsWindow(seenWindow));
    EXPECT_FALSE(win32::LastErrorText().empty());
}

// A window refused at WM_NCCREATE never got as far as WM_CREATE and so gets no WM_DESTROY, only
// WM_NCDESTROY. One refused at WM_CREATE gets both. The names become part of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedCreationTest,
    ::testing::Values(RefusedCreation { "NcCreateFalse", WM_NCCREATE, 0, { WM_NCCREATE, WM_NCDESTROY } },
        RefusedCreation { "CreateMinusOne", WM_CREATE, -1, { WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    const HWND parent = recorder.CreateTopLevel({ 0, 0, 200, 200 });
    const HWND first = recorder.CreateChild(parent, { 0, 0, 50, 50 });
    const HWND grandchild = recorder.CreateChild(first, { 0, 0, 10, 10 });
    const HWND second = recorder.CreateChild(parent, { 60, 0, 50, 50 });
    recorder.Clear();

    ASSERT_TRUE(DestroyWindow(parent));

    const auto sequence = recorder.Sequence({ WM_DESTROY, WM_NCDESTROY });
    // Four windows with two messages each.
    ASSERT_EQ(sequence.size(), 8u);
    using Step = std::pair<HWND, UINT>;
    // WM_DESTROY goes down the tree depth first: the grandchild comes before its parent's sibling.
    // All four arrive before the first WM_NCDESTROY.
    EXPECT_THAT(std::vector<Step>(sequence.begin(), sequence.begin() + 4),
        ElementsAre(Step { parent, WM_DESTROY }, Step { first, WM_DESTROY }, Step { grandchild, WM_DESTROY },
            Step { second, WM_DESTROY }));
    // Gives the index of a window's WM_NCDESTROY in the sequence. Only children before their
    // parents is asserted; the order between the siblings first and second is left open.
    const auto position = [&](HWND window) {
        return std::find(sequence.begin(), sequence.end(), Step { window, WM_NCDESTROY }) - sequence.begin();
    };
    EXPECT_LT(position(grandchild), position(first));
    EXPECT_LT(position(first), position(parent));
    EXPECT_LT(position(second), position(parent));
    for (const HWND window : { parent, first, grandchild, second })
        EXPECT_FALSE(IsWindow(window));
}

// The child goes away in the middle of its parent's destruction. The walk over the children has to
// cope with that and must not send the child its last messages a second time, hence the counts of
// exactly one.
TEST_F(WindowTest, DestroyingAChildFromItsParentsDestroyHandlerIsHarmless)
{
    const HWND parent = recorder.CreateTopLevel({ 0, 0, 200, 200 });
    const HWND child = recorder.CreateChild(parent, { 0, 0, 50, 50 });
    recorder.React = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (window == parent && message == WM_DESTROY) {
            // The nested call must succeed: at this point the child has not been destroyed yet.
            EXPECT_TRUE(DestroyWindow(child));
        }
        return std::nullopt;
    };
    recorder.Clear();
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(recorder.Count(child, WM_DESTROY), 1);
    EXPECT_EQ(recorder.Count(child, WM_NCDESTROY), 1);
    EXPECT_FALSE(IsWindow(child));
}

// Adds nothing to the default handling. Tests need it for its address, which tells this procedure
// apart from the recorder's, or simply to fill in a class.
LRESULT CALLBACK OtherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WindowTest, SecondRegistrationOfANameFailsAndTheFirstStays)
{
    // The second spelling shows that class names are compared without regard to case.
    for (const char* name : { "RecordingWindow", "RECORDINGWINDOW" }) {
        SCOPED_TRACE(name);
        WNDCLASSEXA again {};
        again.cbSize = sizeof(again);
        again.lpfnWndProc = &OtherProcedure;
        again.lpszClassName = name;
        // Cleared in each round, so that the error read below comes from this registration and not
        // from the round before.
        SetLastError(0);
        EXPECT_EQ(RegisterClassExA(&again), 0);
        EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    }
    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 });
    // A window made after the failed attempts must still run the recorder's procedure, so a
    // refused registration may not overwrite the existing class.
    EXPECT_NE(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OtherProcedure));
    EXPECT_GT(recorder.Count(window, WM_CREATE), 0); // the first class's procedure ran
}

TEST_F(WindowTest, ClassStructureSizeMustBeOursOrThe32BitOne)
{
    struct Case {
        const char* name;
        UINT size;
        bool accepted;
    };
    // The structure has twelve members; at four bytes each, as in a 32-bit program, that makes 48.
    // One byte less is refused, so the size is compared exactly and not as a lower limit.
    const Case cases[] = { { "Native", UINT(sizeof(WNDCLASSEXA)), true }, { "Windows32", 48, true },
        { "Zero", 0, false }, { "OneShort", 47, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case registers a name of its own, since a repeated name would be refused for that
        // reason and hide the verdict on the size.
        const std::string name = std::string("SizeCase") + c.name;
        WNDCLASSEXA windowClass {};
        windowClass.cbSize = c.size;
        windowClass.lpfnWndProc = &OtherProcedure;
        windowClass.lpszClassName = name.c_str();
        EXPECT_EQ(RegisterClassExA(&windowClass) != 0, c.accepted);
    }
}

TEST_F(WindowTest, StaleAndForeignHandlesAreRefusedEverywhere)
{
    const HWND stale = recorder.CreateTopLevel({ 0, 0, 50, 50 });
    ASSERT_TRUE(DestroyWindow(stale));
    const HWND reused = recorder.CreateTopLevel({ 0, 0, 50, 50 }); // takes the freed slot
    ASSERT_NE(reused, nullptr);
    // The slot is the same but the handle is not. That difference is what keeps an old handle from
    // reaching the new window.
    ASSERT_NE(reused, stale);
    const HWND forged = reinterpret_cast<HWND>(std::uintptr_t(0x1234));

    for (const HWND bad : { stale, forged }) {
        SCOPED_TRACE(bad == stale ? "stale" : "forged");
        RECT rect {};
        POINT point {};
        TRACKMOUSEEVENT track { kTrackMouseEventSize32, TME_LEAVE, bad, 0 };
        // The calls run while the array is being filled, in the order written, and each row keeps
        // whether its call failed. The loop below only reports. SetFocus and SetCapture may return
        // null on success too, so those rows also check that the bad handle did not take the focus
        // or the capture.
        const struct {
            const char* call;
            bool failed;
        } calls[] = {
            { "IsWindow", !IsWindow(bad) },
            { "DestroyWindow", !DestroyWindow(bad) },
            { "ShowWindow", !ShowWindow(bad, SW_SHOW) },
            { "SetWindowPos", !SetWindowPos(bad, nullptr, 0, 0, 1, 1, SWP_NOZORDER) },
            { "GetWindowRect", !GetWindowRect(bad, &rect) },
            { "ClientToScreen", !ClientToScreen(bad, &point) },
            { "SendMessageA", SendMessageA(bad, WM_USER, 0, 0) == 0 },
            { "PostMessageA", !PostMessageA(bad, WM_USER, 0, 0) },
            { "SetFocus", SetFocus(bad) == nullptr && GetFocus() != bad },
            { "SetCapture", SetCapture(bad) == nullptr && GetCapture() != bad },
            { "InvalidateRect", !InvalidateRect(bad, nullptr, TRUE) },
            { "GetDC", GetDC(bad) == nullptr },
            { "SetTimer", SetTimer(bad, 1, 10, nullptr) == 0 },
            { "GetWindowLongPtrA", GetWindowLongPtrA(bad, GWLP_USERDATA) == 0 },
            { "SetWindowLongPtrA", SetWindowLongPtrA(bad, GWLP_USERDATA, 5) == 0 },
            { "TrackMouseEvent", !_TrackMouseEvent(&track) },
            { "EnableWindow", !EnableWindow(bad, FALSE) && !IsWindowEnabled(bad) },
            { "SetWindowTextA", !SetWindowTextA(bad, "x") },
        };
        for (const auto& call : calls) {
            SCOPED_TRACE(call.call);
            EXPECT_TRUE(call.failed);
        }
        // Null is also a proper answer for a window without a parent, so only the last error shows
        // that the handle was refused.
        SetLastError(0);
        EXPECT_EQ(GetParent(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    // None of the calls made with the stale handle, DestroyWindow among them, touched the window
    // that now lives in its slot.
    EXPECT_TRUE(IsWindow(reused));
}

TEST_F(WindowTest, StylesThatNothingHonoursAreRefused)
{
    const HWND parent = recorder.CreateTopLevel({ 0, 0, 100, 100 });
    struct Case {
        const char* name;
        DWORD exStyle;
        DWORD style;
        HWND parent;
        bool accepted;
    };
    // The refused rows each break one rule. A child needs a parent and cannot have a caption,
    // though a frame can. WS_EX_LAYERED and WS_EX_TRANSPARENT are each refused without the other.
    // Scroll bars and the client edge are refused outright.
    const Case cases[] = {
        { "PulseWindow", kPulseExStyle, kPulseStyle, nullptr, true },
        { "Frame", 0, kFrameStyle | WS_THICKFRAME | WS_MAXIMIZEBOX, nullptr, true },
        { "ChildWithTabStop", WS_EX_CONTROLPARENT, WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS, parent, true },
        { "ChildWithoutParent", 0, WS_CHILD, nullptr, false },
        { "ScrollBars", 0, kFrameStyle | WS_VSCROLL, nullptr, false },
        { "ChildWithCaption", 0, WS_CHILD | WS_CAPTION, parent, false },
        { "LayeredButNotTransparent", WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP, nullptr, false },
        { "TransparentButNotLayered", WS_EX_TRANSPARENT, WS_POPUP, nullptr, false },
        { "ClientEdge", WS_EX_CLIENTEDGE, WS_POPUP, nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = CreateWindowExA(
            c.exStyle, recorder.ClassName(), "", c.style, 0, 0, 10, 10, c.parent, nullptr, nullptr, nullptr);
        // On a mismatch the library's own reason is printed beside the case name.
        EXPECT_EQ(window != nullptr, c.accepted) << win32::LastErrorText();
    }
}

TEST(WindowWithoutBackend, FailsWithAReason)
{
    // No fixture has installed a backend here; the call makes sure none is left, whatever ran
    // earlier in the process.
    win32::UninstallBackend();
    EXPECT_EQ(CreateWindowExA(0, "Anything", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(win32::LastErrorText(), "no backend");
    MSG message {};
    // -1 means an error and is distinct from the 0 that stands for WM_QUIT, so a loop that tests
    // only for nonzero would not stop on it.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, TextGoesThroughTheMessagesAndReachesTheFrameTitle)
{
    const HWND window = recorder.CreateTopLevel({ 0, 0, 100, 100 });
    ASSERT_TRUE(SetWindowTextA(window, "Caption \xE9"));
    EXPECT_EQ(recorder.Count(window, WM_SETTEXT), 1);
    char buffer[6] = {};
    // Six bytes hold five characters and the terminating zero. The returned length leaves the zero
    // out.
    EXPECT_EQ(GetWindowTextA(window, buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "Capti");
    // The full length, not the length of the cut copy: seven letters, a space and one byte for the
    // accented character.
    EXPECT_EQ(GetWindowTextLengthA(window), 9);
    EXPECT_EQ(host.Backend().Window(host.Native(window))->Title, "Caption \xE9");
}

TEST_F(WindowTest, ChildGeometryIsRelativeToItsParentsClientArea)
{
    const HWND parent = recorder.CreateTopLevel({ 100, 50, 300, 200 });
    const HWND child = recorder.CreateChild(parent, { 10, 20, 60, 50 });
    // The rectangles are given as left, top, right and bottom, so this one is 10 x 10 at (5, 5) in
    // its parent.
    const HWND grandchild = recorder.CreateChild(child, { 5, 5, 15, 15 });
    RECT rect {};
    ASSERT_TRUE(GetWindowRect(grandchild, &rect));
    // The offsets add up along the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down.
    EXPECT_EQ(rect.left, 115);
    EXPECT_EQ(rect.top, 75);
    EXPECT_EQ(rect.right, 125);
    EXPECT_EQ(rect.bottom, 85);
    ASSERT_TRUE(GetClientRect(grandchild, &rect));
    // A client rectangle starts at (0, 0), so its right edge is the width.
    EXPECT_EQ(rect.right, 10);
    POINT point { 1, 2 };
    ASSERT_TRUE(ClientToScreen(child, &point));
    // The child's client area begins at (110, 70) on the screen, so (1, 2) becomes (111, 72).
    EXPECT_EQ(point.x, 111);
    EXPECT_EQ(point.y, 72);
    ASSERT_TRUE(ScreenToClient(grandchild, &point));
    // The same screen point seen from the grandchild at (115, 75): 111 - 115 = -4 and 72 - 75 =
    // -3. Points outside the window are not clamped.
    EXPECT_EQ(point.x, -4);
    EXPECT_EQ(point.y, -3);
    EXPECT_EQ(GetParent(grandchild), child);
    // Holds across more than one level, and only from ancestor to descendant.
    EXPECT_TRUE(IsChild(parent, grandchild));
    EXPECT_FALSE(IsChild(child, parent));
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), parent);
}

TEST_F(WindowTest, MovingAndSizingSendMoveAndSize)
{
    const HWND parent = recorder.CreateTopLevel({ 0, 0, 300, 200 });
    const HWND child = recorder.CreateChild(parent, { 10, 20, 60, 50 });
    struct Case {
        const char* name;
        RECT to;
        std::vector<UINT> expected;
    };
    // The cases share one child and build on each other, so their order matters. The child starts
    // 50 x 30 at (10, 20); MoveOnly keeps that size, SizeOnly keeps the place MoveOnly left, and
    // Neither repeats the rectangle of Both.
    const Case cases[] = {
        { "MoveOnly", { 30, 40, 80, 70 }, { WM_MOVE } },
        { "SizeOnly", { 30, 40, 90, 90 }, { WM_SIZE } },
        { "Both", { 0, 0, 10, 10 }, { WM_MOVE, WM_SIZE } },
        { "Neither", { 0, 0, 10, 10 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        // MoveWindow takes a width and a height where the case holds edges: for MoveOnly 80 - 30 =
        // 50 and 70 - 40 = 30.
        ASSERT_TRUE(MoveWindow(child, c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top, TRUE));
        EXPECT_EQ(recorder.Ids(child, { WM_MOVE, WM_SIZE }), c.expected);
    }
    recorder.Clear();
    // SWP_NOSIZE makes the zero width and height count for nothing; only the position changes.
    ASSERT_TRUE(SetWindowPos(child, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    ASSERT_EQ(recorder.Count(child, WM_MOVE), 1);
    // For a child, WM_MOVE carries the position in the parent's client area, and it is the last
    // message logged.
    EXPECT_EQ(recorder.Log.back().LParam, MAKELPARAM(7, 8));
}

// Passes everything on to the procedure it replaced. It learns that procedure from a direct call
// with WM_NULL, 0xBEEF and the old pointer in lParam. Until then previous is null, so the
// hand-over has to happen before any message is sent to the window. The pointer is static and so
// is shared by all windows subclassed this way.
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static WNDPROC previous = nullptr;
    if (message == WM_NULL && wParam == 0xBEEF) {
        previous = reinterpret_cast<WNDPROC>(lParam);
        return 0;
    }
    if (message == WM_USER)
        return 42 + CallWindowProcA(previous, window, message, wParam, lParam);
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

TEST_F(WindowTest, WindowLongsStoreAndSubclass)
{
    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 });
    // The call returns the value it replaces, which is 0 for a window whose user data was never
    // set.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 1234);
    EXPECT_NE(GetWindowLongPtrA(window, GWL_STYLE) & LONG_PTR(WS_VISIBLE), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE), 0);

    const LONG_PTR original = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProcedure));
    ASSERT_NE(original, 0);
    CountingProcedure(window, WM_NULL, 0xBEEF, original);
    recorder.Clear();
    // 42 is added here to the original procedure's answer of 0, so the exact value shows that both
    // procedures ran.
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 42);
    EXPECT_EQ(recorder.Count(window, WM_USER), 1); // reached the original procedure too

    // 0 could also be a stored value, so the last error is what tells a bad index apart.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(window, 12345), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WindowTest, CloseRequestsEndInDestruction)
{
    struct Case {
        const char* name;
        std::function<void(test::HeadlessHost&, HWND)> request;
    };
    // Three routes to the same end: a posted message, the backend's own close request, and the
    // keyboard. Alt+F4 names no window and goes by what is active, which is why the loop first
    // asserts that the new window is active.
    const Case cases[] = {
        { "WmClose", [](test::HeadlessHost&, HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); } },
        { "BackendCloseRequest",
            [](test::HeadlessHost& h, HWND window) { h.Backend().RequestClose(h.Native(window)); } },
        { "AltF4",
            [](test::HeadlessHost& h, HWND) {
                // Alt must still be down when F4 is pressed, or the key would be an ordinary F4.
                h.Backend().PressKey(VK_MENU);
                h.Backend().PressKey(VK_F4);
                h.Backend().ReleaseKey(VK_F4);
                h.Backend().ReleaseKey(VK_MENU);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each request destroys its window, so every case needs a fresh one.
        const HWND window = recorder.CreateTopLevel({ 0, 0, 100, 100 });
        host.Pump();
        ASSERT_EQ(GetActiveWindow(), window);
        recorder.Clear();
        c.request(host, window);
        host.Pump();
        EXPECT_EQ(recorder.Count(window, WM_CLOSE), 1);
        EXPECT_EQ(recorder.Count(window, WM_DESTROY), 1);
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(WindowTest, TopLevelsMapToBackendWindowsOfTheirKind)
{
    // CW_USEDEFAULT as the x position leaves the placing to the library, which centres the window
    // on the 1024 x 768 screen. The y argument of 0 is not used as a position.
    const HWND frame = CreateWindowExA(0, recorder.ClassName(), "Demo", kFrameStyle | WS_VISIBLE, CW_USEDEFAULT, 0, 305,
        161, nullptr, nullptr, nullptr, nullptr);
    const HWND pulse = CreateWindowExA(
        kPulseExStyle, recorder.ClassName(), "Shadow", kPulseStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(pulse, SW_SHOWNOACTIVATE);
    const auto frameInfo = host.Backend().Window(host.Native(frame));
    ASSERT_TRUE(frameInfo);
    EXPECT_EQ(frameInfo->Kind, backend::WindowKind::Frame);
    // kFrameStyle has WS_MINIMIZEBOX but neither WS_THICKFRAME nor WS_MAXIMIZEBOX, hence the three
    // answers.
    EXPECT_FALSE(frameInfo->Resizable);
    EXPECT_TRUE(frameInfo->Minimizable);
    EXPECT_FALSE(frameInfo->Maximizable);
    EXPECT_EQ(frameInfo->ClassName, recorder.ClassName());
    EXPECT_EQ(frameInfo->Bounds, (gfx::Rect { (1024 - 305) / 2, (768 - 161) / 2, 305, 161 }));
    RECT rect {};
    GetWindowRect(frame, &rect);
    // The API reports the same place as the backend: (1024 - 305) / 2 = 359.
    EXPECT_EQ(rect.left, (1024 - 305) / 2);

    const auto pulseInfo = host.Backend().Window(host.Native(pulse));
    ASSERT_TRUE(pulseInfo);
    EXPECT_EQ(pulseInfo->Kind, backend::WindowKind::Overlay);
    EXPECT_FALSE(pulseInfo->Visible); // nothing to show before the first layered update
}

TEST_F(WindowTest, BackendEventsOfAFrameBecomeMessages)
{
    const HWND window = recorder.CreateTopLevel({ 10, 10, 100, 80 });
    const backend::NativeId native = host.Native(window);
    host.Pump();
    recorder.Clear();

    // The backend's rectangle is position and size. The window was created from edges 10 to 100
    // and 10 to 80, which is 90 x 70 already, so only the position differs and no WM_SIZE follows.
    host.Backend().MoveFromOutside(native, { 40, 50, 90, 70 });
    host.Pump();
    EXPECT_THAT(recorder.Ids(window, { WM_MOVE, WM_SIZE }), ElementsAre(WM_MOVE));
    RECT rect {};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 50);

    recorder.Clear();
    host.Backend().Minimize(native);
    host.Pump();
    EXPECT_TRUE(IsIconic(window));
    ASSERT_EQ(recorder.Count(window, WM_SIZE), 1);
    // Minimizing is told through the wParam of WM_SIZE. It also leaves no window active, as
    // checked below.
    EXPECT_EQ(std::find_if(recorder.Log.begin(), recorder.Log.end(),
                  [](const test::LoggedMessage& m) { return m.Id == WM_SIZE; })
                  ->WParam,
        SIZE_MINIMIZED);
    EXPECT_EQ(GetActiveWindow(), nullptr);

    recorder.Clear();
    // The backend window is already gone here, yet the window still gets its WM_DESTROY and its
    // handle stops being valid.
    host.Backend().DestroyFromOutside(native);
    host.Pump();
    EXPECT_EQ(recorder.Count(window, WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, IconsFromBitmapsReachTheFrame)
{
    std::vector<std::uint32_t> color(32 * 32, 0x00123456); // no alpha: the mask decides
    std::vector<std::uint32_t> mask(32 * 32, 0x00000000);
    mask[0] = 0x00FFFFFF; // the top-left pixel is transparent
    const HBITMAP colorBitmap = CreateBitmap(32, 32, 1, 32, color.data());
    const HBITMAP maskBitmap = CreateBitmap(32, 32, 1, 32, mask.data());
    ICONINFO info { TRUE, 0, 0, maskBitmap, colorBitmap };
    const HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    const gfx::Bitmap* pixels = win32::IconBitmap(icon);
    ASSERT_NE(pixels, nullptr);
    // A white mask pixel gives a fully clear pixel. Under a black one the colour is kept and made
    // opaque, so 0x00123456 becomes 0xFF123456.
    EXPECT_EQ(pixels->Pixel(0, 0), 0u);
    EXPECT_EQ(pixels->Pixel(1, 0), 0xFF123456u);

    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 }, kFrameStyle);
    // WM_SETICON answers with the icon it replaces; there was none.
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    // The icon was set while the frame was still hidden and must be there once it is shown.
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(host.Backend().Window(host.Native(window))->HasIcon);

    ASSERT_TRUE(DestroyIcon(icon));
    // A destroyed handle finds nothing, and destroying it again fails.
    EXPECT_EQ(win32::IconBitmap(icon), nullptr);
    EXPECT_FALSE(DestroyIcon(icon));
    // CreateIconIndirect copies both bitmaps, so they remain the caller's to delete, whether or
    // not the icon still exists.
    DeleteObject(reinterpret_cast<HGDIOBJ>(colorBitmap));
    DeleteObject(reinterpret_cast<HGDIOBJ>(maskBitmap));
}

TEST_F(WindowTest, UninstallingDestroysWindowsWhileTheApiStillWorks)
{
    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 });
    const HWND child = recorder.CreateChild(window, { 0, 0, 5, 5 });
    SetWindowLongPtrA(window, GWLP_USERDATA, 77);
    // Left running on purpose, so that the backend is removed with a timer still pending.
    SetTimer(window, 1, 10, nullptr);
    LONG_PTR seen = 0;
    recorder.React = [&](HWND target, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (target == window && message == WM_DESTROY)
            seen = GetWindowLongPtrA(target, GWLP_USERDATA);
        return std::nullopt;
    };
    recorder.Clear();
    win32::UninstallBackend();
    EXPECT_EQ(seen, 77);
    // Both windows get their last message although nobody called DestroyWindow.
    EXPECT_EQ(recorder.Count(child, WM_NCDESTROY), 1);
    EXPECT_EQ(recorder.Count(window, WM_NCDESTROY), 1);
    EXPECT_EQ(win32::InstalledBackend(), nullptr);
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
