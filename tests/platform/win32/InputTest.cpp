// SPDX-License-Identifier: MIT

#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

using ::testing::ElementsAre;

namespace {

using Step = std::pair<HWND, UINT>;

// A frame with two children side by side: the smallest setting in which the
// pointer, the buttons and the focus can move between windows.
class InputTest : public ::testing::Test {
protected:
    // The member initialisers have already made the frame and its children when this body runs.
    // Pumping delivers what that left in the queue, and clearing the log afterwards gives each
    // test an empty one; the other way round, late creation and activation messages would land in
    // the test's counts.
    InputTest()
    {
        host.Pump();
        recorder.Clear();
    }

    // Searches the log from its end, so a message that arrived several times is judged by its
    // latest copy. The result is null if the window never got the message, and otherwise points
    // into the recorder's log, so it must be read before the log is cleared.
    const test::LoggedMessage* Last(HWND target, UINT id) const
    {
        for (auto it = recorder.Log.rbegin(); it != recorder.Log.rend(); ++it) {
            if (it->Window == target && it->Id == id)
                return &*it;
        }
        return nullptr;
    }

    // The order of these members matters: they are initialised from top to bottom, so the host
    // exists before the recorder, and both before the windows that the recorder makes.
    test::HeadlessHost host;
    test::MessageRecorder recorder;
    // The rectangles are left, top, right and bottom: the frame covers 100 to 300 across and 100
    // to 200 down on the screen. The children's are relative to the frame, so `left` starts at
    // (110, 110) on the screen and `right` at (200, 110), with a strip of the frame 40 pixels wide
    // between them.
    HWND frame = recorder.CreateTopLevel({ 100, 100, 300, 200 });
    HWND left = recorder.CreateChild(frame, { 10, 10, 60, 60 });
    HWND right = recorder.CreateChild(frame, { 100, 10, 150, 60 });
};

// Without an explicit capture nothing holds the pointer for the window a
// button went down on: the moves and the release go to the window under the
// pointer, or, off every window of the program, nowhere.
struct ReleasePlace {
    const char* name;
    gfx::Point screen;
    // Zero and one index the array of windows in the test body, so its order and these numbers
    // must change together.
    int receiver; // 0 the sibling, 1 the parent, -1 none
};

class WithoutCaptureTest : public InputTest, public ::testing::WithParamInterface<ReleasePlace> { };

// The press is made on `left`, then the pointer is moved and the button released elsewhere, with
// nobody calling SetCapture in between.
TEST_P(WithoutCaptureTest, ReleaseGoesWhereThePointerIs)
{
    host.Click(left, { 5, 5 }); // activate and settle
    host.Pump();
    // The settling click logged a press and a release of its own; without this they would be
    // counted with those under test.
    recorder.Clear();
    host.MoveTo(left, { 5, 5 });
    host.Backend().PressButton(1);
    host.Backend().MovePointer(GetParam().screen);
    host.Backend().ReleaseButton(1);
    host.Pump();

    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_THAT(recorder.Ids(left, { WM_LBUTTONDOWN, WM_LBUTTONUP }), ElementsAre(WM_LBUTTONDOWN));
    const HWND receivers[] = { right, frame };
    // The case without a receiver has to return here, since -1 must not index the array below.
    if (GetParam().receiver < 0) {
        EXPECT_THAT(recorder.Sequence({ WM_LBUTTONUP }), ElementsAre());
        return;
    }
    const HWND receiver = receivers[GetParam().receiver];
    EXPECT_THAT(recorder.Sequence({ WM_LBUTTONUP }), ElementsAre(Step { receiver, WM_LBUTTONUP }));
    // The message carries client coordinates of its receiver. For the sibling, screen (210, 120)
    // less the frame's origin (100, 100) and the child's (100, 10) gives (10, 10); for the parent,
    // (105, 190) becomes (5, 90).
    POINT expected { GetParam().screen.X, GetParam().screen.Y };
    ScreenToClient(receiver, &expected);
    ASSERT_NE(Last(receiver, WM_LBUTTONUP), nullptr);
    EXPECT_EQ(Last(receiver, WM_LBUTTONUP)->LParam, MAKELPARAM(expected.x, expected.y));
    const test::LoggedMessage* move = Last(receiver, WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr) << "the move went to the window under the pointer";
    // The button was still down when the pointer moved, so the move carries its flag although
    // another window got the press.
    EXPECT_EQ(move->WParam & MK_LBUTTON, MK_LBUTTON);
}

// The second place lies at y 90 in the frame, below both children, which end at 60. The third is
// beyond the frame's far corner at (300, 200).
INSTANTIATE_TEST_SUITE_P(Places, WithoutCaptureTest,
    ::testing::Values(ReleasePlace { "OverSibling", { 100 + 110, 100 + 20 }, 0 },
        ReleasePlace { "OverParent", { 100 + 5, 100 + 90 }, 1 }, ReleasePlace { "OffTheFrame", { 900, 700 }, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, ExplicitCaptureKeepsThePressedWindowsRelease)
{
    host.MoveTo(left, { 5, 5 });
    host.Backend().PressButton(1);
    // The press is delivered before the capture is set, in the order a program has when it calls
    // SetCapture on handling the press.
    host.Pump();
    SetCapture(left);
    host.MoveTo(right, { 5, 5 });
    host.Backend().MovePointer({ 900, 700 });
    host.Backend().ReleaseButton(1);
    host.Pump();
    EXPECT_THAT(recorder.Sequence({ WM_LBUTTONDOWN, WM_LBUTTONUP }),
        ElementsAre(Step { left, WM_LBUTTONDOWN }, Step { left, WM_LBUTTONUP }));
    // The pointer did pass over `right`, but the capture sent that move to `left`.
    EXPECT_EQ(recorder.Count(right, WM_MOUSEMOVE), 0);
    EXPECT_EQ(GetCapture(), left) << "the capture lasts until it is released";
    ReleaseCapture();
    host.MoveTo(right, { 6, 6 });
    host.Pump();
    // The log has not been cleared since the test began, so the count of one also shows that no
    // earlier move reached `right`.
    EXPECT_EQ(recorder.Count(right, WM_MOUSEMOVE), 1) << "once released, the window under the pointer gets the moves";
    ASSERT_NE(Last(right, WM_MOUSEMOVE), nullptr);
    EXPECT_EQ(Last(right, WM_MOUSEMOVE)->LParam, MAKELPARAM(6, 6));
}

TEST_F(InputTest, ExplicitCaptureTakesThePointerAndAnnouncesItsLoss)
{
    // SetCapture returns the previous holder, which is null here as nothing was captured yet.
    EXPECT_EQ(SetCapture(right), nullptr);
    host.MoveTo(left, { 5, 5 });
    host.Pump();
    EXPECT_EQ(recorder.Count(left, WM_MOUSEMOVE), 0);
    ASSERT_NE(Last(right, WM_MOUSEMOVE), nullptr);
    // The pointer is at x 5 in `left`, which is x 15 in the frame, while the capturing window
    // starts at x 100: 15 - 100 = -85, or 5 - 90. MAKELPARAM keeps the low 16 bits, so the
    // negative x is stored as 0xFFAB. Both children start at the same height, so y stays 5.
    EXPECT_EQ(Last(right, WM_MOUSEMOVE)->LParam, MAKELPARAM(5 - 90, 5));

    EXPECT_EQ(SetCapture(left), right);
    // There is no pump between SetCapture and this check: the old holder is told during the call
    // itself, and the message's LParam names the new holder.
    ASSERT_NE(Last(right, WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(Last(right, WM_CAPTURECHANGED)->LParam, reinterpret_cast<LPARAM>(left));
    EXPECT_TRUE(ReleaseCapture());
    ASSERT_NE(Last(left, WM_CAPTURECHANGED), nullptr);
    // A plain release has no new holder to name, hence zero.
    EXPECT_EQ(Last(left, WM_CAPTURECHANGED)->LParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, EachButtonHasItsMessagesAndFlags)
{
    struct Case {
        int button;
        UINT down;
        UINT up;
        WPARAM flag;
    };
    const Case cases[] = { { 1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON },
        { 2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON }, { 3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        recorder.Clear();
        host.Click(left, { 3, 4 }, c.button);
        host.Pump();
        // The filter holds the messages of the three buttons and the left double click, so a
        // message of the wrong button would show up as an extra element.
        EXPECT_THAT(recorder.Ids(left,
                        { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                            WM_LBUTTONDBLCLK }),
            ElementsAre(c.down, c.up));
        EXPECT_EQ(Last(left, c.down)->WParam, c.flag);
        // The flags tell which buttons are down after the event, so a press includes its own
        // button and the release of the only one held gives zero.
        EXPECT_EQ(Last(left, c.up)->WParam, 0u);
        EXPECT_EQ(Last(left, c.down)->LParam, MAKELPARAM(3, 4));
    }
}

// No time passes and the pointer stays put between the clicks, so only the class style keeps the
// second press from being a double click. DoubleClickTest has the same kind of windows with
// CS_DBLCLKS.
TEST_F(InputTest, WithoutTheClassStyleADoubleClickIsTwoPresses)
{
    host.Click(left, { 3, 4 });
    host.Click(left, { 3, 4 });
    host.Pump();
    EXPECT_THAT(recorder.Ids(left, { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK }),
        ElementsAre(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP));
}

// Two windows of a class that asks for double clicks, side by side with no
// gap, in a frame of that class.
class DoubleClickTest : public ::testing::Test {
protected:
    DoubleClickTest()
    {
        host.Pump();
        recorder.Clear();
    }

    test::HeadlessHost host;
    test::MessageRecorder recorder { "DoubleClickWindow", CS_DBLCLKS };
    HWND frame = recorder.CreateTopLevel({ 100, 100, 300, 200 });
    // This child ends at x 60, where `right` begins. A pointer at x 49 in `left` and one at x 0 in
    // `right` are therefore neighbouring pixels, at 159 and 160 on the screen.
    HWND left = recorder.CreateChild(frame, { 10, 10, 60, 60 });
    HWND right = recorder.CreateChild(frame, { 60, 10, 110, 60 });
};

// Releases are in the list as well as presses, so that a whole click can be compared in order.
const std::initializer_list<UINT> kButtonMessages { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
    WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK };

// The cases of the next test are built on these values: delays of 500 and 501 milliseconds, and
// offsets of 2 and 3 pixels around half of 4.
TEST_F(DoubleClickTest, TheDesktopsTimeAndDistance)
{
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYDOUBLECLK), 4);
}

// A second press of the same button on the same window, within the double
// click time of the first press and within the double-click rectangle (4 x 4
// pixels centred on the first press) around it, is a double click.
TEST_F(DoubleClickTest, SecondPressWithinTimeAndDistanceIsADoubleClick)
{
    struct Case {
        const char* name;
        int firstButton;
        gfx::Point first; // on the left window
        int delay; // milliseconds
        int secondButton;
        bool onRight; // the second press on the right window
        gfx::Point second;
        UINT expected; // the message of the second press
    };
    // Both limits are tried on either side. 500 ms still pairs and 501 does not; from (5, 5), the
    // point (3, 7) is 2 pixels off each way and pairs, while (8, 5) and (5, 2) are 3 off along one
    // axis and do not. The last two cases change only the button, or the window with a move of one
    // pixel, and each yields a plain press.
    const Case cases[] = {
        { "AtOnce", 1, { 5, 5 }, 0, 1, false, { 5, 5 }, WM_LBUTTONDBLCLK },
        { "AtTheDoubleClickTime", 1, { 5, 5 }, 500, 1, false, { 5, 5 }, WM_LBUTTONDBLCLK },
        { "AfterTheDoubleClickTime", 1, { 5, 5 }, 501, 1, false, { 5, 5 }, WM_LBUTTONDOWN },
        { "TwoPixelsAwayEachWay", 1, { 5, 5 }, 100, 1, false, { 3, 7 }, WM_LBUTTONDBLCLK },
        { "ThreePixelsAcross", 1, { 5, 5 }, 100, 1, false, { 8, 5 }, WM_LBUTTONDOWN },
        { "ThreePixelsDown", 1, { 5, 5 }, 100, 1, false, { 5, 2 }, WM_LBUTTONDOWN },
        { "RightButton", 3, { 5, 5 }, 0, 3, false, { 5, 5 }, WM_RBUTTONDBLCLK },
        { "MiddleButton", 2, { 5, 5 }, 0, 2, false, { 5, 5 }, WM_MBUTTONDBLCLK },
        { "AnotherButton", 1, { 5, 5 }, 0, 3, false, { 5, 5 }, WM_RBUTTONDOWN },
        { "AnotherWindowOnePixelAway", 1, { 49, 5 }, 0, 1, true, { 0, 5 }, WM_LBUTTONDOWN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second is longer than the double click time of 500 ms, so the first click of a case
        // cannot pair with the last click of the case before.
        host.Advance(std::chrono::milliseconds(1000)); // the cases stay apart
        host.Click(left, c.first, c.firstButton);
        host.Pump();
        host.Advance(std::chrono::milliseconds(c.delay));
        // Dropping the first click here makes the first button message found below the press of
        // the second click.
        recorder.Clear();
        const HWND target = c.onRight ? right : left;
        host.Click(target, c.second, c.secondButton);
        host.Pump();
        const auto press = std::find_if(recorder.Log.begin(), recorder.Log.end(), [](const test::LoggedMessage& m) {
            return std::find(kButtonMessages.begin(), kButtonMessages.end(), m.Id) != kButtonMessages.end();
        });
        // The iterator is dereferenced next, so a missing press has to end the test here.
        ASSERT_NE(press, recorder.Log.end());
        EXPECT_EQ(press->Id, c.expected);
        EXPECT_EQ(press->Window, target);
        EXPECT_EQ(press->LParam, MAKELPARAM(c.second.X, c.second.Y));
    }
}

// A double click uses up the press before it: the third press is plain again and the fourth pairs
// with the third. If each press could pair with its predecessor, the third would be a double click
// too.
TEST_F(DoubleClickTest, AThirdPressStartsAgain)
{
    for (int i = 0; i < 4; ++i)
        host.Click(left, { 5, 5 });
    host.Pump();
    EXPECT_THAT(recorder.Ids(left, kButtonMessages),
        ElementsAre(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
            WM_LBUTTONDBLCLK, WM_LBUTTONUP));
    EXPECT_EQ(recorder.Log.back().WParam, 0u);
}

TEST_F(InputTest, ADisabledWindowSwallowsThePress)
{
    EnableWindow(left, FALSE);
    host.Click(left, { 5, 5 });
    host.Pump();
    // The frame is checked as well, because the press must not be handed on to the parent of the
    // disabled child.
    for (const HWND window : { left, frame })
        EXPECT_TRUE(recorder.Ids(window, { WM_LBUTTONDOWN, WM_LBUTTONUP }).empty());
}

TEST_F(InputTest, FocusMovesWithKillBeforeSet)
{
    ASSERT_EQ(GetFocus(), frame); // the active frame took it on activation
    // SetFocus returns the window that had the focus before. The messages are checked without a
    // pump, so they must have been sent during the calls.
    EXPECT_EQ(SetFocus(left), frame);
    EXPECT_EQ(SetFocus(right), left);
    EXPECT_EQ(GetFocus(), right);
    EXPECT_THAT(recorder.Sequence({ WM_SETFOCUS, WM_KILLFOCUS }),
        ElementsAre(Step { frame, WM_KILLFOCUS }, Step { left, WM_SETFOCUS }, Step { left, WM_KILLFOCUS },
            Step { right, WM_SETFOCUS }));
    // Each message names the other side of the change: the loser is told who gains the focus, the
    // gainer who lost it.
    EXPECT_EQ(Last(left, WM_KILLFOCUS)->WParam, reinterpret_cast<WPARAM>(right));
    EXPECT_EQ(Last(right, WM_SETFOCUS)->WParam, reinterpret_cast<WPARAM>(left));
}

struct ShowCase {
    const char* name;
    DWORD exStyle;
    int command;
    // Whether the shown window becomes the active one; if not, the fixture's frame must stay
    // active.
    bool activated;
};

class ActivationTest : public InputTest, public ::testing::WithParamInterface<ShowCase> { };

TEST_P(ActivationTest, ShowingActivatesOnlyWhenAskedAndAllowed)
{
    const ShowCase& c = GetParam();
    // Made without WS_VISIBLE, so that the ShowWindow call below is its first showing and the only
    // thing that could activate it.
    const HWND other = CreateWindowExA(c.exStyle, recorder.ClassName(), "", WS_POPUP | WS_CAPTION, 500, 100, 100, 100,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    recorder.Clear();
    ShowWindow(other, c.command);
    host.Pump();
    EXPECT_TRUE(IsWindowVisible(other));
    EXPECT_EQ(GetActiveWindow(), c.activated ? other : frame);
    // An activation is a pair of messages, one to the window that becomes active and one to the
    // frame that stops being so; a refused one sends neither.
    EXPECT_EQ(recorder.Count(other, WM_ACTIVATE), c.activated ? 1 : 0);
    EXPECT_EQ(recorder.Count(frame, WM_ACTIVATE), c.activated ? 1 : 0);
    if (c.activated) {
        EXPECT_EQ(Last(frame, WM_ACTIVATE)->WParam, WA_INACTIVE);
        EXPECT_EQ(GetFocus(), other);
    }
}

// The first two cases differ only in the command, and the last two repeat SW_SHOW with an extended
// style, so each reason to stay inactive is tried alone.
INSTANTIATE_TEST_SUITE_P(Cases, ActivationTest,
    ::testing::Values(ShowCase { "Show", 0, SW_SHOW, true }, ShowCase { "ShowNoActivate", 0, SW_SHOWNOACTIVATE, false },
        ShowCase { "ToolWindowShow", WS_EX_TOOLWINDOW, SW_SHOW, false },
        ShowCase { "NoActivateShow", WS_EX_NOACTIVATE, SW_SHOW, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, ToolWindowsRefuseActivationAndFocus)
{
    const HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, recorder.ClassName(), "", WS_POPUP | WS_VISIBLE, 500, 100, 50,
        50, nullptr, nullptr, nullptr, nullptr);
    // Both calls answer null when refused, and the click after them must not activate the window
    // either.
    EXPECT_EQ(SetActiveWindow(tool), nullptr);
    EXPECT_EQ(SetFocus(tool), nullptr);
    host.Click(tool, { 5, 5 });
    host.Pump();
    EXPECT_EQ(GetActiveWindow(), frame);
    EXPECT_EQ(recorder.Count(tool, WM_LBUTTONDOWN), 1); // it still gets the click
}

TEST_F(InputTest, FocusingAWindowOfAnotherFrameActivatesThatFrame)
{
    const HWND second = recorder.CreateTopLevel({ 500, 100, 700, 200 });
    const HWND inner = recorder.CreateChild(second, { 0, 0, 20, 20 });
    // Sets the starting point explicitly, whatever creating the second frame did to the
    // activation.
    SetActiveWindow(frame);
    SetFocus(left);
    recorder.Clear();

    EXPECT_EQ(SetFocus(inner), left);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), inner);
    const auto sequence = recorder.Sequence({ WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS });
    // Guards the indexing below. Only the first two messages and the last are pinned, which leaves
    // room for the focus to pass through the second frame on its way to `inner`.
    ASSERT_GE(sequence.size(), 4u);
    EXPECT_EQ(sequence.front(), (Step { frame, WM_ACTIVATE }));
    EXPECT_EQ(sequence[1], (Step { second, WM_ACTIVATE }));
    EXPECT_EQ(sequence.back(), (Step { inner, WM_SETFOCUS }));
    EXPECT_EQ(recorder.Count(left, WM_KILLFOCUS), 1);
}

TEST_F(InputTest, ClickOnAnInactiveFrameActivatesItBeforeThePress)
{
    const HWND second = recorder.CreateTopLevel({ 500, 100, 700, 200 });
    const HWND inner = recorder.CreateChild(second, { 10, 10, 60, 60 });
    // The second frame has to be inactive when it is clicked, and the pump and clear keep this
    // change out of the sequence under test.
    SetActiveWindow(frame);
    host.Pump();
    recorder.Clear();
    host.Click(inner, { 2, 2 });
    host.Pump();
    const auto sequence = recorder.Sequence({ WM_ACTIVATE, WM_LBUTTONDOWN });
    ASSERT_EQ(sequence.size(), 3u);
    EXPECT_EQ(sequence[0], (Step { frame, WM_ACTIVATE }));
    EXPECT_EQ(sequence[1], (Step { second, WM_ACTIVATE }));
    EXPECT_EQ(sequence[2], (Step { inner, WM_LBUTTONDOWN }));
    // The low word says how the window was activated, here by a click; the high word holds the
    // minimised state and is left out.
    EXPECT_EQ(LOWORD(Last(second, WM_ACTIVATE)->WParam), WA_CLICKACTIVE);
}

TEST_F(InputTest, BackendFocusChangesActivateAndDeactivate)
{
    const HWND second = recorder.CreateTopLevel({ 500, 100, 700, 200 }, WS_POPUP | WS_CAPTION);
    // Shown without activation, so the frame keeps the activation and `left` the focus until the
    // backend reports a change.
    ShowWindow(second, SW_SHOWNOACTIVATE);
    SetFocus(left);
    host.Pump();
    recorder.Clear();

    host.Backend().Focus(host.Native(second));
    host.Pump();
    EXPECT_EQ(GetActiveWindow(), second);
    // The backend names only a top-level window, so the focus goes to that window itself.
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(recorder.Count(left, WM_KILLFOCUS), 1);

    host.Backend().Focus(backend::kNoWindow); // another program took the focus
    host.Pump();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(Last(second, WM_ACTIVATE)->WParam, WA_INACTIVE);
}

TEST_F(InputTest, KeysGoToTheFocusWithRepeatAndTransitionBits)
{
    SetFocus(left);
    recorder.Clear();
    host.Backend().PressKey(VK_SPACE);
    host.Backend().PressKey(VK_SPACE, true);
    host.Backend().ReleaseKey(VK_SPACE);
    host.Pump();
    const auto keys = recorder.Log;
    std::vector<std::pair<UINT, LPARAM>> seen;
    for (const test::LoggedMessage& entry : keys) {
        if (entry.Window == left && (entry.Id == WM_KEYDOWN || entry.Id == WM_KEYUP)) {
            EXPECT_EQ(entry.WParam, WPARAM(VK_SPACE));
            seen.emplace_back(entry.Id, entry.LParam);
        }
    }
    // The low word is the repeat count, 1 each time. Bit 30 says that the key was already down, so
    // it is set in the repeat and in the release, and bit 31 marks the release: together
    // 0xC0000001. That constant is unsigned, so a 64-bit LPARAM gets it without sign extension.
    EXPECT_THAT(seen,
        ElementsAre(std::pair<UINT, LPARAM> { WM_KEYDOWN, 1 }, std::pair<UINT, LPARAM> { WM_KEYDOWN, 1 | (1 << 30) },
            std::pair<UINT, LPARAM> { WM_KEYUP, LPARAM(0xC0000001u) }));
}

TEST_F(InputTest, AltTurnsKeysIntoSystemKeysAndModifiersAreTracked)
{
    SetFocus(left);
    recorder.Clear();
    host.Backend().PressKey(VK_SHIFT);
    // GetKeyState follows the messages taken from the queue, so the press must be pumped before
    // the state is read. A key that is down sets the top bit of the 16-bit result, which makes it
    // negative.
    host.Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    host.Backend().PressKey(VK_MENU);
    host.Backend().PressKey('X');
    host.Backend().ReleaseKey('X');
    host.Backend().ReleaseKey(VK_MENU);
    host.Backend().ReleaseKey(VK_SHIFT);
    host.Pump();
    // In order: Shift down, Alt down, X down, X up, Alt up, Shift up. Alt's own press and release
    // are system keys too, while Shift, pressed before Alt and released after it, stays an
    // ordinary key.
    EXPECT_THAT(recorder.Ids(left, { WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP }),
        ElementsAre(WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP, WM_KEYUP));
    const test::LoggedMessage* x = nullptr;
    for (const test::LoggedMessage& entry : recorder.Log) {
        // Alt's press has the same message, so the key code is needed to pick out X. Bit 29,
        // checked below, says that Alt was held.
        if (entry.Id == WM_SYSKEYDOWN && entry.WParam == 'X')
            x = &entry;
    }
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x->LParam & (1 << 29), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
}

// Where the pointer is before the request, what the request is, and where it goes after.
struct TrackCase {
    const char* name;
    // Runs once the pointer is on `left` but before the request is made.
    std::function<void(InputTest&, test::HeadlessHost&)> before;
    int requests;
    DWORD flags;
    std::function<void(InputTest&, test::HeadlessHost&)> after;
    // How many WM_MOUSELEAVE messages `left` must get from the requests and the moves after them.
    int leaves;
};

// The cases' functions are not members, so they cannot reach the fixture's protected windows;
// these accessors open them. TrackCase is declared before this class and so takes an InputTest,
// which the functions cast back. The cast is valid because the test body below passes itself.
class TrackLeaveTest : public InputTest, public ::testing::WithParamInterface<TrackCase> {
public:
    HWND Left() const { return left; }
    HWND Right() const { return right; }
    HWND Frame() const { return frame; }
};

TEST_P(TrackLeaveTest, PostsOneLeavePerRequestWhenThePointerLeaves)
{
    const TrackCase& c = GetParam();
    host.MoveTo(left, { 5, 5 });
    c.before(*this, host);
    host.Pump();
    // Cleared before the requests, not after: a request made while the pointer is already outside
    // brings its message at once, and that one must be counted.
    recorder.Clear();
    for (int i = 0; i < c.requests; ++i) {
        TRACKMOUSEEVENT request { kTrackMouseEventSize32, c.flags, left, HOVER_DEFAULT };
        EXPECT_TRUE(_TrackMouseEvent(&request));
    }
    host.Pump();
    c.after(*this, host);
    host.Pump();
    EXPECT_EQ(recorder.Count(left, WM_MOUSELEAVE), c.leaves);
}

// For the cases that do nothing before the request, or nothing after it.
void Stay(InputTest&, test::HeadlessHost&)
{
}

INSTANTIATE_TEST_SUITE_P(Moves, TrackLeaveTest,
    ::testing::Values(TrackCase { "ToSibling", Stay, 1, TME_LEAVE,
                          [](InputTest& t, test::HeadlessHost& h) {
                              h.MoveTo(static_cast<TrackLeaveTest&>(t).Right(), { 5, 5 });
                          },
                          1 },
        TrackCase { "ToParent", Stay, 1, TME_LEAVE,
            [](InputTest& t, test::HeadlessHost& h) {
                // Y 90 is below the children, so the pointer is over the frame itself: moving onto
                // the parent counts as leaving the child.
                h.MoveTo(static_cast<TrackLeaveTest&>(t).Frame(), { 5, 90 });
            },
            1 },
        TrackCase { "OffAllWindows", Stay, 1, TME_LEAVE,
            [](InputTest&, test::HeadlessHost& h) { h.Backend().LeaveScreen(); }, 1 },
        TrackCase { "ToAnotherPlaceOfTheScreen", Stay, 1, TME_LEAVE,
            [](InputTest&, test::HeadlessHost& h) {
                h.Backend().MovePointer({ 900, 700 });
            },
            1 },
        TrackCase { "TwoRequestsOneLeave", Stay, 2, TME_LEAVE,
            [](InputTest&, test::HeadlessHost& h) {
                h.Backend().LeaveScreen();
                // Screen (115, 115) is (5, 5) in `left`. The pointer comes back and leaves a
                // second time, yet one message is expected: two pending requests count as one, and
                // the first leave uses it up.
                h.Backend().MovePointer({ 115, 115 });
                h.Backend().LeaveScreen();
            },
            1 },
        TrackCase { "StaysInside", Stay, 1, TME_LEAVE,
            [](InputTest& t, test::HeadlessHost& h) {
                // Still within the child, which is 50 pixels wide and high.
                h.MoveTo(static_cast<TrackLeaveTest&>(t).Left(), { 30, 30 });
            },
            0 },
        TrackCase { "RequestWhileOutside",
            [](InputTest& t, test::HeadlessHost& h) {
                // The pointer is on the sibling when the request for `left` is made, and nothing
                // moves afterwards, so the message must come from the request itself.
                h.MoveTo(static_cast<TrackLeaveTest&>(t).Right(), { 5, 5 });
            },
            1, TME_LEAVE, Stay, 1 },
        TrackCase { "Cancelled", Stay, 1, TME_LEAVE,
            [](InputTest& t, test::HeadlessHost& h) {
                // The cancellation names the same window and the same kind of tracking as the
                // request it takes back; the pointer then leaves without a message.
                TRACKMOUSEEVENT cancel { sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL,
                    static_cast<TrackLeaveTest&>(t).Left(), 0 };
                _TrackMouseEvent(&cancel);
                h.Backend().LeaveScreen();
            },
            0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, TrackingRequestsAreChecked)
{
    // The pointer must be inside `left` and stay there: a leave would use up the accepted request,
    // and the query at the end would find nothing.
    host.MoveTo(left, { 5, 5 });
    host.Pump();
    struct Case {
        const char* name;
        DWORD size;
        DWORD flags;
        bool accepted;
    };
    // Two structure sizes are accepted, 16 and the size in this build. The refused cases each
    // differ from the first in one value, either the size or the flags.
    const Case cases[]
        = { { "Size16", 16, TME_LEAVE, true }, { "OurSize", DWORD(sizeof(TRACKMOUSEEVENT)), TME_LEAVE, true },
              { "SizeZero", 0, TME_LEAVE, false }, { "Hover", 16, TME_HOVER, false }, { "NoFlags", 16, 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRACKMOUSEEVENT request { c.size, c.flags, left, HOVER_DEFAULT };
        EXPECT_EQ(_TrackMouseEvent(&request) != FALSE, c.accepted);
    }
    // The window is left null because the query fills it in. The three refused requests came after
    // the accepted ones, so finding the leave request on `left` also shows that a refusal does not
    // disturb what is pending.
    TRACKMOUSEEVENT query { 16, TME_QUERY, nullptr, 0 };
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwFlags, TME_LEAVE);
    EXPECT_EQ(query.hwndTrack, left);
}

} // namespace
