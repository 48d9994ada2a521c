// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "vcl/Messages.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace {

using namespace test;
using namespace Nimbocheck;

using Events = std::vector<std::string>;

// Each test starts with two unchecked controls, the focus on one and the pointer tests aimed at
// the other. GoogleTest builds a new fixture object for each test, so only the tests that loop
// over a table must undo their own steps between rows.
class StatesTest : public CheckFixture {
protected:
    StatesTest()
    {
        // The second control exists to hold the focus and to be a neighbour for the pointer, so
        // the control under test can start without either.
        other = NewCheck("Other", nullptr, 10, 100);
        check = NewCheck("C", nullptr, 10, 10);
        other->SetFocus();
        // Focus messages must be handled before the log is cleared, or their events could turn up
        // in the first expectation of a test.
        app.Pump();
        log.clear();
    }

    // Brings the control to a state, with or without the keyboard focus.
    void Reach(CheckState state, bool focused)
    {
        // The caller must hand over an enabled control in stNormal that does not hold the focus,
        // because the switch below applies only one step from there. With focused set, the control
        // passes through stFocused first, and switching it off and on again brings it back to
        // stNormal while it keeps the focus.
        if (focused) {
            check->SetFocus(); // stFocused
            check->SetEnabled(false);
            check->SetEnabled(true); // stNormal, focus kept
        }
        switch (state) {
        case stNormal:
            break;
        case stHover:
            check->Perform(vcl::CM_MOUSEENTER);
            break;
        case stDown:
            check->Perform(WM_KEYDOWN, VK_SPACE, 0);
            break;
        case stFocused:
            // The message is delivered straight to the control, so its state changes while the
            // real focus stays elsewhere. That is how stFocused can be reached with focused false,
            // which the check on Focused() below confirms.
            check->Perform(WM_SETFOCUS);
            break;
        case stDisabled:
            check->SetEnabled(false);
            break;
        }
        app.Pump();
        // A failed ASSERT leaves only this helper, not the test that called it, so a caller that
        // must not go on has to ask HasFatalFailure().
        ASSERT_EQ(int(check->State()), int(state));
        ASSERT_EQ(check->Focused(), focused);
        log.clear();
    }

    TNimboCheck* other;
    TNimboCheck* check;
};

// An input is held as data so that a table can pair it with expected results. The name serves only
// for the trace of a failing row.
struct Input {
    const char* name;
    std::function<void(TNimboCheck*)> apply;
};

// Mouse messages carry the x coordinate in the low word and y in the high word, so the point (3,
// 3) becomes 0x00030003.
const LPARAM kInside = MAKELPARAM(3, 3);

// These inputs are handed to the control itself and do not move the pointer or the focus of the
// window system. A row therefore tests the reaction to one message alone, without the further
// messages that a real move or key would bring.
const Input kMouseEnter { "MouseEnter", [](TNimboCheck* c) { c->Perform(vcl::CM_MOUSEENTER); } };
const Input kMouseLeave { "MouseLeave", [](TNimboCheck* c) { c->Perform(vcl::CM_MOUSELEAVE); } };
const Input kMouseDown { "MouseDown", [](TNimboCheck* c) { c->Perform(WM_LBUTTONDOWN, MK_LBUTTON, kInside); } };
// The first parameter lists the buttons still held, so it is MK_LBUTTON for the press above and 0
// for this release.
const Input kMouseUp { "MouseUp", [](TNimboCheck* c) { c->Perform(WM_LBUTTONUP, 0, kInside); } };
const Input kSpaceDown { "SpaceDown", [](TNimboCheck* c) { c->Perform(WM_KEYDOWN, VK_SPACE, 0); } };
const Input kSpaceUp { "SpaceUp", [](TNimboCheck* c) { c->Perform(WM_KEYUP, VK_SPACE, 0); } };
const Input kOtherDown { "OtherKeyDown", [](TNimboCheck* c) { c->Perform(WM_KEYDOWN, 'A', 0); } };
const Input kOtherUp { "OtherKeyUp", [](TNimboCheck* c) { c->Perform(WM_KEYUP, 'A', 0); } };
const Input kFocusEnter { "FocusEnter", [](TNimboCheck* c) { c->Perform(WM_SETFOCUS); } };
const Input kFocusLeave { "FocusLeave", [](TNimboCheck* c) { c->Perform(WM_KILLFOCUS); } };
const Input kDisable { "Disable", [](TNimboCheck* c) { c->SetEnabled(false); } };
const Input kEnable { "Enable", [](TNimboCheck* c) { c->SetEnabled(true); } };

// An empty entry means that the input leaves the state alone. The test replaces it with the
// starting state: MouseUp from stNormal has kSame, so stNormal is expected.
constexpr std::optional<CheckState> kSame = std::nullopt;

struct Row {
    Input input;
    bool focused; // whether the control has the focus when the input comes
    // The position in the array is the only link to the starting state, so this order must match
    // the starts array in the test.
    std::optional<CheckState> from[4]; // from stNormal, stHover, stDown, stFocused
};

// Whether the control holds the focus matters only for the pointer leaving;
// without it, stFocused is reached through the focus message alone.
TEST_F(StatesTest, TransitionsOfAnEnabledControl)
{
    // Read a row from left to right by starting state. SpaceUp, for example, changes only the
    // third entry: from stDown it leads to stFocused, and from the other three states nothing
    // happens. MouseLeave has two rows because a control with the focus falls back to stFocused
    // and one without it to stNormal.
    const std::vector<Row> table {
        { kMouseEnter, false, { stHover, kSame, stHover, stHover } },
        { kMouseLeave, true, { stFocused, stFocused, stFocused, kSame } },
        { kMouseLeave, false, { kSame, stNormal, stNormal, stNormal } },
        { kMouseDown, false, { stDown, stDown, kSame, stDown } },
        { kMouseUp, false, { kSame, kSame, stHover, kSame } },
        { kSpaceDown, false, { stDown, stDown, kSame, stDown } },
        { kSpaceUp, false, { kSame, kSame, stFocused, kSame } },
        { kOtherDown, false, { kSame, kSame, kSame, kSame } },
        { kOtherUp, false, { kSame, kSame, kSame, kSame } },
        { kFocusEnter, false, { stFocused, kSame, kSame, kSame } },
        { kFocusLeave, false, { kSame, kSame, stNormal, stNormal } },
        { kDisable, false, { stDisabled, stDisabled, stDisabled, stDisabled } },
        { kEnable, false, { kSame, stNormal, stNormal, stNormal } },
    };
    const CheckState starts[4] = { stNormal, stHover, stDown, stFocused };
    for (const Row& row : table) {
        for (int s = 0; s < 4; ++s) {
            const bool focused = row.focused;
            SCOPED_TRACE(std::string(row.input.name) + " from state " + std::to_string(int(starts[s]))
                + (focused ? " with focus" : " without focus"));
            // Thirteen rows with four starting states give 52 combinations on the same control, so
            // each one depends on the clean-up at the end of the previous one.
            Reach(starts[s], focused);
            // Going on from a wrong starting state would report a misleading second failure, so
            // the whole test ends here.
            if (HasFatalFailure())
                return;
            row.input.apply(check);
            app.Pump();
            EXPECT_EQ(int(check->State()), int(row.from[s].value_or(starts[s])));
            other->SetFocus();
            // Enabling leads to stNormal even when the control is already enabled, as the kEnable
            // row shows, and it also undoes the kDisable row. Together with the focus moved to the
            // other control, this restores what Reach expects.
            check->SetEnabled(true);
            check->Perform(WM_KEYUP, 'A', 0);
            app.Pump();
        }
    }
}

// A disabled control still passes some input on to its handlers, but it neither changes its state
// nor toggles. The table gives the complete log for each input, so an empty list means that no
// handler may fire at all.
TEST_F(StatesTest, DisabledControlStaysStillAndFiresOnlyItsTable)
{
    struct Case {
        Input input;
        Events events;
    };
    const std::vector<Case> table {
        { kMouseEnter, { "C.MouseEnter" } },
        { kMouseLeave, { "C.MouseLeave" } },
        { kMouseDown, {} },
        { kMouseUp, { "C.MouseUp" } },
        { kSpaceDown, { "C.KeyDown" } },
        { kSpaceUp, { "C.KeyUp" } },
        { kFocusEnter, {} },
        { kFocusLeave, {} },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.input.name);
        Reach(stDisabled, false);
        c.input.apply(check);
        app.Pump();
        EXPECT_EQ(check->State(), stDisabled);
        EXPECT_FALSE(check->Checked());
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(check->Focused()) << "a press on a disabled control takes no focus";
    }
    // Enabling must lead to stNormal after the whole series, so none of the enter, press or focus
    // messages may have been remembered while the control was disabled.
    check->SetEnabled(true);
    EXPECT_EQ(check->State(), stNormal);
}

TEST_F(StatesTest, ClickOnAnUncheckedCheckBoxFiresInOrderAndFades)
{
    MouseTo(check);
    // Moving onto the control logs its MouseEnter, which does not belong to the click.
    log.clear();
    Press();
    EXPECT_TRUE(check->Focused());
    EXPECT_EQ(check->State(), stDown);
    Release();
    // The toggle happens on the release, between MouseDown and MouseUp. The Change before Click
    // goes with the new value and the one after Click comes even when the value stays, as the test
    // with the checked radio shows.
    EXPECT_EQ(log, (Events { "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.MouseUp" }));
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(check->State(), stHover);
    EXPECT_TRUE(check->HoverTimer()->Enabled()) << "fading to the hover frame";
    EXPECT_TRUE(check->ShadowTimer()->Enabled()) << "a pulse follows";
}

TEST_F(StatesTest, KeyToggleOrderEndsFocusedEvenUnderThePointer)
{
    MouseTo(check);
    check->SetFocus();
    app.Pump();
    log.clear();
    // The second argument marks an auto-repeat. Three presses give three KeyDown events, but the
    // value changes only on the release, so the control toggles once. Here both Change events come
    // before Click, unlike in the mouse path.
    KeyPress(VK_SPACE);
    KeyPress(VK_SPACE, true);
    KeyPress(VK_SPACE, true);
    KeyRelease(VK_SPACE);
    EXPECT_EQ(log, (Events { "C.KeyDown", "C.KeyDown", "C.KeyDown", "C.Change", "C.Change", "C.Click", "C.KeyUp" }));
    EXPECT_TRUE(check->Checked()) << "one toggle for the whole auto-repeat";
    // The key path ends in stFocused although the pointer is still over the control, whereas a
    // mouse release ends in stHover.
    EXPECT_EQ(check->State(), stFocused);
    KeyPress(VK_RETURN);
    KeyRelease(VK_RETURN);
    EXPECT_FALSE(check->Checked()) << "Enter toggles too";
}

TEST_F(StatesTest, ToggleWhilePulseRunsStopsThePreviousPulseFirst)
{
    MouseTo(check);
    Press();
    Release();
    log.clear();
    Press();
    Release();
    // StopShadow appears because the pulse of the first click is still running. In the mouse path
    // it comes after Click and the second Change; in the key path below it comes before Click.
    EXPECT_EQ(log, (Events { "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.StopShadow", "C.MouseUp" }));
    log.clear();
    check->SetFocus();
    KeyPress(VK_SPACE);
    KeyRelease(VK_SPACE);
    EXPECT_EQ(log, (Events { "C.KeyDown", "C.Change", "C.Change", "C.StopShadow", "C.Click", "C.KeyUp" }));
}

TEST_F(StatesTest, CheckedRadioKeepsItsValueButStillPulses)
{
    TNimboCheck* peer = NewCheck("Peer", nullptr, 10, 40);
    // Both radios are created with the same parent argument, and checking one clears the other.
    // The control placed at (10, 100) is never made a radio and so takes no part.
    peer->SetRadio(true);
    check->SetRadio(true);
    check->SetChecked(true);
    MouseTo(check);
    log.clear();
    Press();
    Release();
    // Clicking a radio that is already checked cannot change its value, so the Change before Click
    // is missing, while Click and the later Change still come.
    EXPECT_EQ(log, (Events { "C.MouseDown", "C.Click", "C.Change", "C.MouseUp" }));
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(check->ShadowTimer()->Enabled());
    MouseTo(peer);
    log.clear();
    Press();
    Release();
    // The radio that loses its mark reports its Change before the one that gains it.
    EXPECT_EQ(
        log, (Events { "Peer.MouseDown", "C.Change", "Peer.Change", "Peer.Click", "Peer.Change", "Peer.MouseUp" }));
    EXPECT_FALSE(check->Checked());
}

TEST_F(StatesTest, RightAndMiddleButtonsToggleLikeTheLeft)
{
    MouseTo(check);
    for (int button : { 3, 2 }) {
        SCOPED_TRACE(button);
        // Comparing with the value before each click matters because the clicks add up: the right
        // button checks the control and the middle one clears it again.
        const bool before = check->Checked();
        Press(button);
        Release(button);
        EXPECT_NE(check->Checked(), before);
    }
}

// The second press of a double click is a press of its own: two toggles.
// The library adds OnDblClick before that press, for the left button only.
TEST_F(StatesTest, DoubleClickIsTwoToggles)
{
    check->OnDblClick = [this](vcl::TObject*) { log.push_back("C.DblClick"); };
    struct Case {
        int button;
        Events second; // the events of the second click
    };
    const Case cases[] = {
        { 1, { "C.DblClick", "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.StopShadow", "C.MouseUp" } },
        { 3, { "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.StopShadow", "C.MouseUp" } },
        { 2, { "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.StopShadow", "C.MouseUp" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MouseTo(check);
        app.Advance(std::chrono::milliseconds(1000)); // no click of an earlier case counts
        const bool before = check->Checked();
        Press(c.button);
        Release(c.button);
        EXPECT_NE(check->Checked(), before);
        // Only the second click is compared. Its StopShadow comes from the pulse that the first
        // click started.
        log.clear();
        Press(c.button);
        Release(c.button);
        EXPECT_EQ(check->Checked(), before);
        EXPECT_EQ(log, c.second);
        EXPECT_EQ(check->State(), stHover);
    }
}

// Which control hears of the pointer, and which gets the release, while a
// button is held after a press on the control and the pointer moves over a
// sibling, then on (off the window, or staying on the sibling), where the
// button comes up. The left button takes the capture, as the library does
// for controls that capture the mouse; the other buttons take none, and
// without a capture the window system sends the release to the window under
// the pointer, or nowhere in the program.
TEST_F(StatesTest, CaptureWhileAButtonIsHeld)
{
    struct Case {
        const char* name;
        int button;
        bool offTheWindow; // where the button comes up: off every window, or on the sibling
        Events events;
    };
    // In RightReleasedOutside the move to the sibling gives C.MouseLeave and Other.MouseEnter, the
    // move off the window gives Other.MouseLeave, and the release reaches nobody. In
    // LeftReleasedOnSibling the capture holds back Other.MouseEnter until the button is up, so it
    // comes last.
    const std::vector<Case> table {
        { "LeftReleasedOutside", 1, true, { "C.MouseDown", "C.MouseLeave", "C.MouseUp" } },
        { "LeftReleasedOnSibling", 1, false, { "C.MouseDown", "C.MouseLeave", "C.MouseUp", "Other.MouseEnter" } },
        { "RightReleasedOutside", 3, true, { "C.MouseDown", "C.MouseLeave", "Other.MouseEnter", "Other.MouseLeave" } },
        { "RightReleasedOnSibling", 3, false, { "C.MouseDown", "C.MouseLeave", "Other.MouseEnter", "Other.MouseUp" } },
        { "MiddleReleasedOutside", 2, true, { "C.MouseDown", "C.MouseLeave", "Other.MouseEnter", "Other.MouseLeave" } },
        { "MiddleReleasedOnSibling", 2, false, { "C.MouseDown", "C.MouseLeave", "Other.MouseEnter", "Other.MouseUp" } },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        MouseTo(check);
        log.clear();
        Press(c.button);
        EXPECT_EQ(GetCapture(), c.button == 1 ? check->WindowHandle() : nullptr);
        MouseTo(other);
        if (c.button == 1) {
            EXPECT_NE(int(other->State()), int(stHover)) << "the captured control alone hears of the pointer";
        }
        if (c.offTheWindow)
            MouseAway();
        Release(c.button);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(check->Checked()) << "leaving cancelled the toggle";
        EXPECT_FALSE(other->Checked());
        EXPECT_EQ(check->State(), stFocused);
        // The next case needs the pointer outside, so that it enters anew, the focus on the
        // sibling, so that the press has to take it, and enough time passed that its press is not
        // paired with this one.
        MouseAway();
        other->SetFocus();
        app.Advance(std::chrono::milliseconds(1000));
    }
}

// Leaving takes the control out of stDown, and a release toggles only from stDown. The control
// still hears of the release, but only as a MouseUp event.
TEST_F(StatesTest, PressDragOutReleaseOutsideCancels)
{
    MouseTo(check);
    Press();
    log.clear();
    MouseAway();
    EXPECT_EQ(check->State(), stFocused) << "the press gave it the focus";
    Release();
    EXPECT_EQ(log, (Events { "C.MouseLeave", "C.MouseUp" }));
    EXPECT_FALSE(check->Checked());
}

// Pointer moves and button changes read from the window system in one go
// are handled in the order they happened: the control hears that the
// pointer came or went before it hears of the button that followed.
TEST_F(StatesTest, MovesAndButtonsThatArriveTogetherKeepTheirOrder)
{
    struct Case {
        const char* name;
        bool startInside; // where the pointer is, at rest, before the burst
        bool pressFirst; // the button is down before the burst
        std::vector<std::string> burst; // "in", "out", "press", "release"
        bool toggles;
        Events events;
    };
    const std::vector<Case> table {
        { "DraggedOutAndReleased", true, true, { "out", "release" }, false, { "C.MouseLeave", "C.MouseUp" } },
        { "MovedInAndPressed", false, false, { "in", "press" }, false, { "C.MouseEnter", "C.MouseDown" } },
        { "MovedInAndClicked", false, false, { "in", "press", "release" }, true,
            { "C.MouseEnter", "C.MouseDown", "C.Change", "C.Click", "C.Change", "C.MouseUp" } },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        check->SetChecked(false);
        if (c.startInside)
            MouseTo(check);
        else
            MouseAway();
        if (c.pressFirst)
            Press();
        log.clear();
        // These steps only queue input at the screen, unlike the fixture's helpers, and the single
        // Pump after the loop has to sort out moves and buttons together. Pumping inside the loop
        // would defeat the test.
        for (const std::string& step : c.burst) {
            if (step == "in")
                app.Host().MoveTo(check->Handle(), { 3, 3 });
            else if (step == "out")
                app.Screen().MovePointer({ 1000, 700 });
            else if (step == "press")
                app.Screen().PressButton(1);
            else
                app.Screen().ReleaseButton(1);
        }
        app.Pump();
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(check->Checked(), c.toggles);
        if (!c.burst.empty() && c.burst.back() == "press") {
            // The press still completes: its release toggles.
            Release();
            EXPECT_TRUE(check->Checked()) << "the press after the pointer came in is a press on the control";
        } else if (c.pressFirst) {
            Release();
        }
        MouseAway();
        other->SetFocus();
        app.Ticks(30); // every pulse and fade has ended
    }
}

// Coming back with the button still held leads to stHover and not to stDown again. The release
// then finds no press to complete, so leaving once cancels the toggle for good.
TEST_F(StatesTest, PressOutAndBackInReleaseDoesNotToggle)
{
    MouseTo(check);
    Press();
    MouseTo(check, 100, 5); // outside the control, still on the form
    EXPECT_EQ(check->State(), stFocused);
    MouseTo(check);
    EXPECT_EQ(check->State(), stHover);
    Release();
    EXPECT_FALSE(check->Checked());
    EXPECT_EQ(check->State(), stHover);
}

// A release toggles from stDown whichever input led there, so the mouse release uses up the press
// made by Space. The later key release finds stHover and logs only KeyUp, which keeps one press
// from toggling twice.
TEST_F(StatesTest, HeldSpaceAndMouseReleaseTogglesByTheMousePath)
{
    check->SetFocus();
    MouseTo(check);
    KeyPress(VK_SPACE);
    log.clear();
    // A button pressed elsewhere and released over the control.
    check->Perform(WM_LBUTTONUP, 0, kInside);
    app.Pump();
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(check->State(), stHover);
    log.clear();
    KeyRelease(VK_SPACE);
    EXPECT_EQ(log, (Events { "C.KeyUp" }));
}

// Hover outranks the focus while the pointer is inside. The focus decides only where the control
// goes when the pointer leaves, here to stFocused because it was given back before.
TEST_F(StatesTest, FocusGainedOrLostUnderThePointerKeepsHover)
{
    MouseTo(check);
    ASSERT_EQ(check->State(), stHover);
    check->SetFocus();
    app.Pump();
    EXPECT_EQ(check->State(), stHover);
    other->SetFocus();
    app.Pump();
    EXPECT_EQ(check->State(), stHover);
    check->SetFocus();
    app.Pump();
    MouseAway();
    EXPECT_EQ(check->State(), stFocused);
}

// Losing the focus leads from stDown to stNormal although the pointer has not moved, so the
// release that follows has nothing to complete.
TEST_F(StatesTest, FocusLostDuringAPressCancelsTheToggle)
{
    MouseTo(check);
    Press();
    other->SetFocus();
    app.Pump();
    EXPECT_EQ(check->State(), stNormal);
    Release();
    EXPECT_FALSE(check->Checked());
}

// Enabling sets stNormal without looking at the focus. Reach relies on this to get a focused
// control into stNormal.
TEST_F(StatesTest, ReEnabledWhileFocusedShowsNormalUntilLaterInput)
{
    check->SetFocus();
    app.Pump();
    check->SetEnabled(false);
    check->SetEnabled(true);
    EXPECT_EQ(check->State(), stNormal);
    EXPECT_TRUE(check->Focused());
    EXPECT_TRUE(check->TabStop());
}

TEST_F(StatesTest, SecondEnterWhileHoveredTracksAgainWithoutRestartingTheFade)
{
    MouseTo(check);
    app.Ticks(3);
    const int alpha = check->HoverAlpha();
    log.clear();
    check->Perform(vcl::CM_MOUSEENTER);
    // Nothing is pumped between the two readings, so a difference could come only from the second
    // enter message starting the fade again.
    EXPECT_EQ(check->HoverAlpha(), alpha);
    EXPECT_EQ(log, (Events { "C.MouseEnter" }));
}

TEST_F(StatesTest, PointerLeavingEveryWindowIsNoticedAtOnce)
{
    MouseTo(check);
    ASSERT_EQ(check->State(), stHover);
    app.Screen().LeaveScreen();
    // One Pump without any timer ticks has to be enough for the control to learn that the pointer
    // is gone.
    app.Pump();
    EXPECT_EQ(check->State(), stNormal);
    EXPECT_EQ(log.back(), "C.MouseLeave");
}

} // namespace
