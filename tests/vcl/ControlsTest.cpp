// SPDX-License-Identifier: MIT

#include "tests/vcl/VclTestApp.h"
#include "vcl/CustomControl.h"
#include "vcl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/GroupBox.h"
#include "vcl/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::TComponent;

// Drives windowed and plain controls through a test application: window creation on demand, child
// order, destruction, keyboard focus and exceptions thrown by event handlers. Keys and clicks
// enter through the test screen and host, and Pump lets the message loop handle them before a
// result is checked. The navigation fixture builds on the basic one by showing a form with a group
// box, so that focus has somewhere to move. Window creation is recorded through this pointer,
// which is set to the fixture's vector while a test runs.
std::vector<std::string>* gCreated = nullptr;

// A windowed control that notes the creation of its window and can take the focus.
class TProbeControl : public vcl::TCustomControl {
public:
    explicit TProbeControl(TComponent* owner)
        : TCustomControl(owner)
    {
        // Gives the control an area that contains the point (5, 5), where the exception test
        // clicks.
        SetBounds(0, 0, 20, 10);
    }
    void Dispatch(vcl::TMessage& message) override
    {
        // Noted before the base class handles the message. The name has to be set before the
        // window is made, or an empty string is recorded.
        if (message.Msg == WM_CREATE && gCreated)
            gCreated->push_back(Name());
        TCustomControl::Dispatch(message);
    }
};

// A control without a window of its own.
class TPlainControl : public vcl::TControl {
public:
    using TControl::TControl;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { gCreated = &created; }
    void TearDown() override { gCreated = nullptr; }

    // The form owns each probe, whatever its parent, so names must be unique across the whole
    // form. Tab orders count per parent instead: the children of a group box start again at 0.
    TProbeControl* Probe(vcl::TWinControl* parent, const char* name, int tabOrder, bool tabStop)
    {
        auto* c = new TProbeControl(form);
        c->SetName(name);
        c->SetParent(parent);
        c->SetTabOrder(tabOrder);
        c->SetTabStop(tabStop);
        return c;
    }

    std::vector<std::string> created;
    // Declared before the form, whose initializer needs the application as owner. That owner also
    // accounts for the form, so no test deletes it.
    test::VclTestApp app;
    vcl::TForm* form = new vcl::TForm(&app.Application(), 0);
};

TEST_F(ControlsTest, WindowIsMadeOnDemandTogetherWithMissingParentWindows)
{
    form->SetName("Form");
    auto* box = new vcl::TGroupBox(form);
    box->SetName("Box");
    box->SetParent(form);
    TProbeControl* inner = Probe(box, "Inner", 0, true);
    TProbeControl* sibling = Probe(form, "Sibling", 1, true);

    // Naming, parenting and tab settings must not have created a window yet, or the checks below
    // would prove nothing.
    ASSERT_FALSE(form->HandleAllocated());
    // Asking for the innermost handle forces the whole chain, since a child window needs its
    // parent's: form, then box, then Inner.
    HWND window = inner->Handle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(box->HandleAllocated());
    EXPECT_FALSE(sibling->HandleAllocated()); // only what was needed
    EXPECT_EQ(GetParent(window), box->WindowHandle());
    // The form and the box got windows too, but only probes record theirs.
    EXPECT_THAT(created, ::testing::ElementsAre("Inner"));
    EXPECT_EQ(vcl::FindControl(window), inner);
}

TEST_F(ControlsTest, ControlWithoutParentRaisesTheLibraryErrorWithItsName)
{
    // The form is the owner but not the parent; owning a control does not place it in a window.
    auto* orphan = new TProbeControl(form);
    orphan->SetName("Orphan");
    try {
        orphan->Handle();
        FAIL() << "no exception";
    } catch (const vcl::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Control 'Orphan' has no parent window");
    }
    EXPECT_FALSE(orphan->HandleAllocated());
}

TEST_F(ControlsTest, ChildListHoldsPlainControlsBeforeWindowedOnes)
{
    TProbeControl* first = Probe(form, "A", 0, true);
    // Created after A, yet it takes index 0, because plain controls are kept ahead of windowed
    // ones whatever the order of insertion.
    auto* plain = new TPlainControl(form);
    plain->SetParent(form);
    TProbeControl* second = Probe(form, "B", 1, true);
    ASSERT_EQ(form->ControlCount(), 3);
    EXPECT_EQ(form->Controls(0), plain);
    EXPECT_EQ(form->Controls(1), first);
    EXPECT_EQ(form->Controls(2), second);
    delete plain;
    EXPECT_EQ(form->ControlCount(), 2);
    EXPECT_EQ(form->Controls(0), first);
}

TEST_F(ControlsTest, DestroyingParentDestroysChildrenAndClearsFormMembers)
{
    auto* box = new vcl::TGroupBox(form);
    box->SetParent(form);
    // Owned by the form but parented by the box, so deleting the box must also take it off the
    // form's component list. Otherwise the form would later delete it again.
    TProbeControl* inner = Probe(box, "Inner", 0, true);
    inner->Handle();
    // Saved now, because inner is a dangling pointer once the box is deleted.
    HWND innerWindow = inner->WindowHandle();
    delete box;
    EXPECT_EQ(form->ComponentCount(), 0) << "the child went with its parent and left its owner";
    EXPECT_FALSE(IsWindow(innerWindow));
}

// The smallest form on which focus can move by the dialog keys: three
// controls on the form (one without a tab stop) and two inside a group box.
class NavigationTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The recorder has to be in place before any probe can get a window.
        ControlsTest::SetUp();
        form->SetBounds(0, 0, 200, 120);
        a = Probe(form, "A", 0, true);
        b = Probe(form, "B", 1, false);
        box = new vcl::TGroupBox(form);
        box->SetName("Box");
        box->SetParent(form);
        // Places the box between B at 1 and C at 3; its children have an order of their own.
        box->SetTabOrder(2);
        inside1 = Probe(box, "Inside1", 0, true);
        inside2 = Probe(box, "Inside2", 1, true);
        c = Probe(form, "C", 3, true);
        form->Show();
        app.Pump();
    }

    // Gives an empty string when no control is found for the focused window.
    std::string FocusedName()
    {
        vcl::TWinControl* focused = vcl::FindControl(GetFocus());
        return focused ? focused->Name() : "";
    }

    // Shift goes down before the key and up after it. The loop is pumped at the end, so the caller
    // sees the settled focus.
    void Key(WORD key, bool shift = false)
    {
        if (shift)
            app.Screen().PressKey(VK_SHIFT);
        app.Screen().PressKey(key);
        app.Screen().ReleaseKey(key);
        if (shift)
            app.Screen().ReleaseKey(VK_SHIFT);
        app.Pump();
    }

    TProbeControl *a, *b, *inside1, *inside2, *c;
    vcl::TGroupBox* box;
};

TEST_F(NavigationTest, ActivationFocusesTheFirstTabStop)
{
    EXPECT_EQ(FocusedName(), "A");
    EXPECT_EQ(form->ActiveControl(), a);
}

TEST_F(NavigationTest, TabVisitsTabStopsInOrderIntoGroupBoxesAndWraps)
{
    std::vector<std::string> forward;
    // From A, Tab passes over B, which has no tab stop, and goes through the box's children to C.
    // The fourth press wraps to A and the fifth begins a second round.
    for (int i = 0; i < 5; ++i) {
        Key(VK_TAB);
        forward.push_back(FocusedName());
    }
    EXPECT_THAT(forward, ::testing::ElementsAre("Inside1", "Inside2", "C", "A", "Inside1"));
    std::vector<std::string> backward;
    // Starts at Inside1, where the forward run ended: back to A, past B, then round the end to C
    // and Inside2.
    for (int i = 0; i < 3; ++i) {
        Key(VK_TAB, true);
        backward.push_back(FocusedName());
    }
    EXPECT_THAT(backward, ::testing::ElementsAre("A", "C", "Inside2"));
}

TEST_F(NavigationTest, ArrowsStepAmongSiblingsWithOrWithoutTabStop)
{
    Key(VK_RIGHT);
    EXPECT_EQ(FocusedName(), "B") << "no tab stop, but a sibling";
    Key(VK_DOWN);
    // An arrow key stops on the box itself, whereas Tab went straight to its first child.
    EXPECT_EQ(FocusedName(), "Box");
    Key(VK_RIGHT);
    EXPECT_EQ(FocusedName(), "C");
    Key(VK_RIGHT);
    EXPECT_EQ(FocusedName(), "A") << "wrap-around";
    Key(VK_LEFT);
    EXPECT_EQ(FocusedName(), "C");
    inside2->SetFocus();
    app.Pump();
    // Inside2 is the last child of the box, so Down wraps to Inside1 instead of leaving for C.
    Key(VK_DOWN);
    EXPECT_EQ(FocusedName(), "Inside1") << "inside the box only its own children";
    Key(VK_UP);
    EXPECT_EQ(FocusedName(), "Inside2");
}

TEST_F(NavigationTest, FocusSkipsControlsThatCannotTakeIt)
{
    // One child is disabled and the other hidden, so both reasons for refusing focus are covered
    // and nothing in the box is left to stop at.
    inside1->SetEnabled(false);
    inside2->SetVisible(false);
    Key(VK_TAB);
    EXPECT_EQ(FocusedName(), "C");
}

TEST_F(NavigationTest, FocusingAControlTellsTheFormBeforeTheControl)
{
    std::vector<std::string> events;
    // Reads the active control at the moment of the event, which shows that the form was updated
    // before the control's own handler ran.
    inside1->OnEnter
        = [&](vcl::TObject*) { events.push_back("enter Inside1 active=" + form->ActiveControl()->Name()); };
    a->OnExit = [&](vcl::TObject*) { events.push_back("exit A"); };
    inside1->SetFocus();
    app.Pump();
    EXPECT_THAT(events, ::testing::ElementsAre("exit A", "enter Inside1 active=Inside1"));
    EXPECT_TRUE(inside1->Focused());
}

TEST_F(ControlsTest, ExceptionInAHandlerIsShownAndTheLoopGoesOn)
{
    form->SetBounds(0, 0, 100, 60);
    TProbeControl* probe = Probe(form, "P", 0, true);
    form->Show();
    app.Pump();
    int boxes = 0;
    // The message box runs a loop of its own; the idle handler answers it.
    app.Screen().SetIdleHandler([&] {
        for (const auto& w : app.Screen().Windows()) {
            // The message box is recognised as a visible frame window that bears the application's
            // title and is not the form itself.
            if (w.Visible && w.Title == app.Application().Title() && w.Kind == backend::WindowKind::Frame
                && w.Id != win32::NativeWindowOf(form->WindowHandle())) {
                ++boxes;
                app.Screen().PressKey(VK_RETURN);
                app.Screen().ReleaseKey(VK_RETURN);
                return;
            }
        }
    });
    probe->OnMouseDown
        = [](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { throw vcl::Exception("handler failed"); };
    app.Host().Click(probe->WindowHandle(), { 5, 5 });
    app.Pump();
    EXPECT_EQ(boxes, 1);

    // The count is not reset, so it must still be 1 after this click.
    probe->OnMouseDown = [](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { throw vcl::EAbort(); };
    app.Host().Click(probe->WindowHandle(), { 5, 5 });
    app.Pump();
    EXPECT_EQ(boxes, 1) << "EAbort is dropped without a message";
    // The idle handler refers to the local counter, so it is removed before the test returns.
    app.Screen().SetIdleHandler({});

    // The loop still runs: a posted message is handled.
    bool handled = false;
    probe->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { handled = true; };
    app.Host().Click(probe->WindowHandle(), { 5, 5 });
    app.Pump();
    EXPECT_TRUE(handled);
}

} // namespace
