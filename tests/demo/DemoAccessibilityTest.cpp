// SPDX-License-Identifier: MIT

// The demo form as assistive technology sees it on the headless backend:
// the tree, the states of the controls, the events their changes make, and
// what requests from outside do.

#include "demo/Unit1.h"
#include "tests/vcl/VclTestApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using backend::AccessibleEvent;
using backend::AccessibleId;
using backend::AccessibleRole;
using Nimbocheck::TNimboCheck;
using Kind = backend::AccessibleEvent::Kind;
namespace state = backend::accessible_state;

constexpr std::uint32_t kShown = state::Visible | state::Showing;
constexpr std::uint32_t kUsable = state::Enabled | state::Sensitive;
// A usable control has all five bits. A disabled one keeps only kShown, because it loses Focusable
// together with Enabled and Sensitive.
constexpr std::uint32_t kCheckable = kShown | kUsable | state::Focusable;

AccessibleId IdOf(vcl::TWinControl* control)
{
    // The number of the window handle serves as the id of the accessible object. It is read from
    // the living control, so a test that needs the id after deleting the control must save it
    // first.
    return AccessibleId(reinterpret_cast<std::uintptr_t>(control->WindowHandle()));
}

// The demo form, shown, with assistive technology listening from the start.
class DemoAccessibilityTest : public ::testing::Test {
protected:
    DemoAccessibilityTest()
    {
        // The form must exist before it can be shown, and listening starts between the two steps,
        // so the tree is built from the form's first appearance. CreateForm sets the global Form1
        // that the tests use.
        app.Application().CreateForm(Form1);
        app.Screen().StartAccessibility();
        Form1->Show();
        app.Pump();
    }
    // Form1 is a global and would outlive the application of this fixture. The body of the
    // destructor runs before the member app is destroyed, so the pointer is cleared while the
    // application still exists.
    ~DemoAccessibilityTest() override { Form1 = nullptr; }

    const backend::AccessibleTree& Tree() { return app.Screen().Accessible(); }
    const backend::AccessibleNode& Node(vcl::TWinControl* control)
    {
        const backend::AccessibleNode* node = Tree().Find(IdOf(control));
        // Throwing ends the test with the name of the control, where a null pointer would only
        // crash it.
        if (!node)
            throw std::runtime_error("no object for " + control->Name());
        return *node;
    }
    std::vector<AccessibleId> Ids(std::initializer_list<vcl::TWinControl*> controls)
    {
        std::vector<AccessibleId> ids;
        for (vcl::TWinControl* control : controls)
            ids.push_back(IdOf(control));
        return ids;
    }
    // The events of one kind (and, for state changes, of one state), in order.
    std::vector<AccessibleEvent> Events(Kind kind, std::uint32_t onlyState = 0)
    {
        std::vector<AccessibleEvent> found;
        for (const AccessibleEvent& event : app.Screen().AccessibleEvents()) {
            // The state is compared as a whole and not as a bit mask, because each event reports a
            // single state: disabling a control gives three separate events. With onlyState at 0,
            // every event of the kind is taken.
            if (event.Type == kind && (onlyState == 0 || event.State == onlyState))
                found.push_back(event);
        }
        return found;
    }
    static AccessibleEvent StateEvent(vcl::TWinControl* control, std::uint32_t which, bool value)
    {
        // The third and fourth fields hold the child and its index in ChildAdded and ChildRemoved
        // events. A state change has neither, so they are kApplication and 0 here.
        return { Kind::StateChanged, IdOf(control), backend::kApplication, 0, which, value };
    }
    // The screen rectangle of a control from the frame's place on the
    // backend's screen and the control's stored position, independent of
    // the window layer's arithmetic.
    gfx::Rect ExpectedExtents(vcl::TControl* control)
    {
        const gfx::Rect frame = app.Screen().Window(app.Host().Native(Form1->WindowHandle()))->Bounds;
        int x = frame.X + control->Left();
        int y = frame.Y + control->Top();
        // Left and Top count from the parent, so a control in the group box needs the position of
        // the box added. One level is enough for this form; a control nested deeper would need a
        // loop over its parents.
        if (control->Parent() == Form1->GroupBox1) {
            x += Form1->GroupBox1->Left();
            y += Form1->GroupBox1->Top();
        }
        return { x, y, control->Width(), control->Height() };
    }

    // As a member, the application is built before the constructor body uses it, and each test
    // gets one of its own.
    test::VclTestApp app;
};

TEST_F(DemoAccessibilityTest, TheFormIsOneFrameHoldingItsControlsInTheirOrder)
{
    ASSERT_EQ(Tree().Children(backend::kApplication), Ids({ Form1 }));
    const backend::AccessibleNode& frame = Node(Form1);
    EXPECT_EQ(frame.Role, AccessibleRole::Frame);
    EXPECT_EQ(frame.Name, "TNimboCheck Example");
    EXPECT_EQ(frame.ObjectName, "Form1");
    // The frame is active but not focusable; the focus belongs to a control inside it.
    EXPECT_EQ(frame.States, state::Active | kShown | kUsable);
    EXPECT_EQ(frame.Screen, app.Screen().Window(app.Host().Native(Form1->WindowHandle()))->Bounds);

    // The order is part of the expectation: the group box stands between NimboCheck3 and
    // NimboCheck4, and its three radios are its own children rather than children of the form.
    EXPECT_EQ(Tree().Children(IdOf(Form1)),
        Ids({ Form1->NimboCheck1, Form1->NimboCheck2, Form1->NimboCheck3, Form1->GroupBox1, Form1->NimboCheck4,
            Form1->NimboCheck5, Form1->NimboCheck6 }));
    EXPECT_EQ(
        Tree().Children(IdOf(Form1->GroupBox1)), Ids({ Form1->NimboCheck8, Form1->NimboCheck9, Form1->NimboCheck10 }));
    const backend::AccessibleNode& group = Node(Form1->GroupBox1);
    EXPECT_EQ(group.Role, AccessibleRole::Panel);
    EXPECT_EQ(group.Name, "RadioGroup");
    EXPECT_EQ(group.States, kShown | kUsable);
    EXPECT_EQ(group.Screen, ExpectedExtents(Form1->GroupBox1));
    // With no action to offer, the box must also refuse a request for one, which a later test
    // checks.
    EXPECT_TRUE(group.Action.empty());
    // Eleven objects: the frame, the group box and nine controls; the
    // shadow class and the pulse windows are no objects.
    EXPECT_EQ(Tree().Size(), 11u);
}

TEST_F(DemoAccessibilityTest, EachControlTellsRoleNameStatesExtentsAndAction)
{
    struct Case {
        TNimboCheck* Control;
        AccessibleRole Role;
        const char* Name;
        std::uint32_t States;
    };
    // NimboCheck1 has the focus when the form opens, and NimboCheck2 and NimboCheck8 start out
    // checked. NimboCheck3 is disabled and therefore has kShown alone.
    const Case cases[] = {
        { Form1->NimboCheck1, AccessibleRole::CheckBox, "NimboCheck", kCheckable | state::Focused },
        { Form1->NimboCheck2, AccessibleRole::CheckBox, "NimboCheck", kCheckable | state::Checked },
        { Form1->NimboCheck3, AccessibleRole::CheckBox, "NimboCheck", kShown },
        { Form1->NimboCheck8, AccessibleRole::RadioButton, "NimboRadio", kCheckable | state::Checked },
        { Form1->NimboCheck9, AccessibleRole::RadioButton, "NimboRadio", kCheckable },
        { Form1->NimboCheck10, AccessibleRole::RadioButton, "NimboRadio", kCheckable },
        { Form1->NimboCheck4, AccessibleRole::CheckBox, "XP style", kCheckable },
        { Form1->NimboCheck5, AccessibleRole::CheckBox, "Vista style", kCheckable },
        { Form1->NimboCheck6, AccessibleRole::CheckBox, "MacOS style", kCheckable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->Name());
        const backend::AccessibleNode& node = Node(c.Control);
        EXPECT_EQ(node.Role, c.Role);
        EXPECT_EQ(node.Name, c.Name);
        EXPECT_EQ(node.ObjectName, c.Control->Name());
        EXPECT_EQ(node.States, c.States);
        EXPECT_EQ(node.Screen, ExpectedExtents(c.Control));
        // The disabled NimboCheck3 names its action as well, although a request to perform it is
        // refused.
        EXPECT_EQ(node.Action, "click");
    }
}

TEST_F(DemoAccessibilityTest, ClickOnARadioChecksItAndClearsItsPeerWithTwoCheckedEvents)
{
    app.Screen().ClearAccessibleEvents();
    // A true result means only that the request was accepted. The click itself is carried out by
    // the Pump that follows.
    ASSERT_TRUE(app.Screen().RequestAction(IdOf(Form1->NimboCheck9)));
    app.Pump();

    EXPECT_TRUE(Form1->NimboCheck9->Checked());
    EXPECT_FALSE(Form1->NimboCheck8->Checked());
    // The radio that is cleared reports first, then the one that is checked. Filtering by state
    // leaves out the focus changes that the same request causes.
    EXPECT_THAT(Events(Kind::StateChanged, state::Checked),
        ::testing::ElementsAre(StateEvent(Form1->NimboCheck8, state::Checked, false),
            StateEvent(Form1->NimboCheck9, state::Checked, true)));
    // The action took the focus to the control, as Space needs it there.
    EXPECT_THAT(
        Events(Kind::Focused), ::testing::ElementsAre(AccessibleEvent { Kind::Focused, IdOf(Form1->NimboCheck9) }));
    EXPECT_EQ(Node(Form1->NimboCheck9).States, kCheckable | state::Checked | state::Focused);
    // The focus has moved away from NimboCheck1, so its Focused bit must be gone as well.
    EXPECT_EQ(Node(Form1->NimboCheck1).States, kCheckable);
    // The pulse runs, in a window that is no object.
    ASSERT_NE(Form1->NimboCheck9->ShadowWnd(), nullptr);
    EXPECT_EQ(Tree().Size(), 11u);
}

TEST_F(DemoAccessibilityTest, TheClickActionFiresExactlyWhatSpaceFires)
{
    TNimboCheck* check = Form1->NimboCheck4;
    std::vector<std::string> log;
    // The text is captured by value because each handler outlives the call that made it, while the
    // log is captured by reference so that all handlers write to the same list in order.
    const auto note = [&](const char* what) { return [&log, what](vcl::TObject*) { log.emplace_back(what); }; };
    check->SetOnChange(note("change"));
    check->SetOnClick(note("click"));
    check->SetOnKeyDown(note("key down"));
    check->SetOnKeyUp(note("key up"));
    check->SetOnStopShadow(note("stop shadow"));
    // Both runs must start with the control focused. Otherwise the action would have to move the
    // focus first and the two runs would not be alike.
    check->SetFocus();
    app.Pump();

    // Twice each way, the second time while the first pulse still runs.
    const auto twice = [&](const std::function<void()>& toggle) {
        log.clear();
        toggle();
        app.Pump();
        EXPECT_EQ(check->State(), Nimbocheck::stFocused);
        // The second toggle is meant to interrupt a running pulse, so the test first makes sure
        // that there is one.
        EXPECT_TRUE(check->ShadowTimer()->Enabled());
        toggle();
        app.Pump();
        // The log is copied before the pulse runs out, so nothing logged during the ticks gets
        // into the result. The ticks then let the second run start without a pulse, just as the
        // first did.
        const std::vector<std::string> events = log;
        app.Ticks(30); // the pulse ends
        return events;
    };
    const std::vector<std::string> bySpace = twice([&] {
        app.Screen().PressKey(backend::key::Space);
        app.Screen().ReleaseKey(backend::key::Space);
    });
    // The action is queued like a key press and is handled by the Pump inside the helper.
    const std::vector<std::string> byAction = twice([&] { app.Screen().RequestAction(IdOf(check)); });

    EXPECT_EQ(byAction, bySpace);
    // The literal list guards against both ways being wrong in the same manner. Only the second
    // toggle has "stop shadow", since only then is an earlier pulse running.
    EXPECT_THAT(bySpace,
        ::testing::ElementsAre("key down", "change", "change", "click", "key up", "key down", "change", "change",
            "stop shadow", "click", "key up"));
    // Two runs of two toggles each bring the control back to unchecked.
    EXPECT_FALSE(check->Checked());
}

TEST_F(DemoAccessibilityTest, RequestsForObjectsThatCannotActOrFocusAreRefused)
{
    // NimboCheck3 is disabled and no tab stop; the group box has no action.
    EXPECT_FALSE(app.Screen().RequestAction(IdOf(Form1->NimboCheck3)));
    EXPECT_FALSE(app.Screen().RequestFocus(IdOf(Form1->NimboCheck3)));
    EXPECT_FALSE(app.Screen().RequestAction(IdOf(Form1->GroupBox1)));
    // The control has a single action at index 0, so index 1 is refused even though the control is
    // enabled.
    EXPECT_FALSE(app.Screen().RequestAction(IdOf(Form1->NimboCheck4), 1));
    // A refused request must leave nothing in the queue that a later Pump could still carry out.
    EXPECT_EQ(app.Screen().PendingEvents(), 0u);

    ASSERT_TRUE(app.Screen().RequestFocus(IdOf(Form1->NimboCheck5)));
    app.Pump();
    EXPECT_TRUE(Form1->NimboCheck5->Focused());
    // A request for the focus moves only the focus and must not click the control.
    EXPECT_FALSE(Form1->NimboCheck5->Checked());
}

TEST_F(DemoAccessibilityTest, TabMovesTheFocusAndAFocusEventFollowsTheTwoStateChanges)
{
    app.Screen().ClearAccessibleEvents();
    app.Screen().PressKey(backend::key::Tab);
    app.Screen().ReleaseKey(backend::key::Tab);
    app.Pump();

    ASSERT_TRUE(Form1->NimboCheck2->Focused());
    // The whole event list is compared without a filter, so a single Tab may cause these three
    // events and no others, in this order.
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(StateEvent(Form1->NimboCheck1, state::Focused, false),
            StateEvent(Form1->NimboCheck2, state::Focused, true),
            AccessibleEvent { Kind::Focused, IdOf(Form1->NimboCheck2) }));

    // Backwards, the object losing the focus still speaks first.
    app.Screen().ClearAccessibleEvents();
    app.Screen().PressKey(backend::key::Shift);
    app.Screen().PressKey(backend::key::Tab);
    app.Screen().ReleaseKey(backend::key::Tab);
    app.Screen().ReleaseKey(backend::key::Shift);
    app.Pump();
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(StateEvent(Form1->NimboCheck2, state::Focused, false),
            StateEvent(Form1->NimboCheck1, state::Focused, true),
            AccessibleEvent { Kind::Focused, IdOf(Form1->NimboCheck1) }));
}

TEST_F(DemoAccessibilityTest, CaptionEnabledAndVisibleChangesAreAnnounced)
{
    TNimboCheck* check = Form1->NimboCheck5;
    app.Screen().ClearAccessibleEvents();
    // A single '&' marks the access key and is dropped from the name, while a doubled one stands
    // for the character itself, so "&Vista && more" is announced as "Vista & more".
    check->SetCaption("&Vista && more");
    app.Pump();
    EXPECT_THAT(
        app.Screen().AccessibleEvents(), ::testing::ElementsAre(AccessibleEvent { Kind::NameChanged, IdOf(check) }));
    EXPECT_EQ(Node(check).Name, "Vista & more");

    // A title and a group box's caption are shown as they stand: their '&'
    // is a character, not an access key.
    Form1->SetCaption("Tom & Jerry");
    Form1->GroupBox1->SetCaption("R&D");
    app.Pump();
    EXPECT_EQ(Node(Form1).Name, "Tom & Jerry");
    EXPECT_EQ(Node(Form1->GroupBox1).Name, "R&D");

    // This drops the events of the two caption changes above, so the next list holds only what
    // disabling causes.
    app.Screen().ClearAccessibleEvents();
    check->SetEnabled(false);
    app.Pump();
    // Disabling takes away three bits, and each is announced by its own event. Visible and Showing
    // stay, because the control can still be seen.
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(StateEvent(check, state::Enabled, false), StateEvent(check, state::Sensitive, false),
            StateEvent(check, state::Focusable, false)));

    app.Screen().ClearAccessibleEvents();
    check->SetVisible(false);
    app.Pump();
    // The control is already disabled here, so hiding it has only these two bits left to clear.
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(StateEvent(check, state::Visible, false), StateEvent(check, state::Showing, false)));

    app.Screen().ClearAccessibleEvents();
    // Turning a radio into a check box changes only its role. NimboCheck10 is not checked, so no
    // change of value comes along.
    Form1->NimboCheck10->SetRadio(false);
    app.Pump();
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(AccessibleEvent { Kind::RoleChanged, IdOf(Form1->NimboCheck10) }));
    EXPECT_EQ(Node(Form1->NimboCheck10).Role, AccessibleRole::CheckBox);
}

TEST_F(DemoAccessibilityTest, ControlsComeAndGoAndAGoneControlsObjectRefusesRequests)
{
    app.Screen().ClearAccessibleEvents();
    // The form is the owner, but the parent set below decides the place in the tree, so the new
    // object appears under the group box.
    auto* extra = new TNimboCheck(Form1);
    extra->SetName("Extra");
    extra->SetParent(Form1->GroupBox1);
    extra->SetBounds(16, 66, 81, 13);
    extra->SetCaption("Extra");
    app.Pump();
    // The id has to be saved now, since it can no longer be asked from the control after the
    // delete.
    const AccessibleId id = IdOf(extra);
    // Name, bounds and caption are set before the first Pump, so the control is announced once,
    // already complete. Its index is 3 because the three radios take 0 to 2.
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(AccessibleEvent { Kind::ChildAdded, IdOf(Form1->GroupBox1), id, 3 }));
    EXPECT_EQ(Node(extra).Name, "Extra");

    app.Screen().ClearAccessibleEvents();
    delete extra;
    app.Pump();
    EXPECT_THAT(app.Screen().AccessibleEvents(),
        ::testing::ElementsAre(AccessibleEvent { Kind::ChildRemoved, IdOf(Form1->GroupBox1), id, 3 }));
    EXPECT_FALSE(Tree().Contains(id));
    EXPECT_FALSE(app.Screen().RequestAction(id));
    EXPECT_FALSE(app.Screen().RequestFocus(id));

    // A request that was already on its way when the control went finds nothing to act on.
    ASSERT_TRUE(app.Screen().RequestAction(IdOf(Form1->NimboCheck10)));
    // The request was accepted above but not yet pumped, so the control disappears between
    // acceptance and delivery. The Pump below must cope with an id that no longer belongs to a
    // control.
    delete Form1->NimboCheck10;
    // The form's member would otherwise keep pointing to the deleted control.
    Form1->NimboCheck10 = nullptr;
    app.Pump();
    EXPECT_EQ(Tree().Children(IdOf(Form1->GroupBox1)), Ids({ Form1->NimboCheck8, Form1->NimboCheck9 }));
    // NimboCheck8 keeps its mark, which shows that the pending click had no effect on the group.
    EXPECT_TRUE(Form1->NimboCheck8->Checked());
}

TEST_F(DemoAccessibilityTest, TheFrameSaysWhenItStopsAndStartsBeingTheActiveWindow)
{
    const backend::NativeId native = app.Host().Native(Form1->WindowHandle());
    app.Screen().ClearAccessibleEvents();
    // Giving the focus to no window makes the frame inactive and also takes the Focused bit from
    // the control inside it, so both bits are checked.
    app.Screen().Focus(backend::kNoWindow);
    app.Pump();
    EXPECT_THAT(Events(Kind::Deactivated), ::testing::ElementsAre(AccessibleEvent { Kind::Deactivated, IdOf(Form1) }));
    EXPECT_EQ(Node(Form1).States & state::Active, 0u);
    EXPECT_EQ(Node(Form1->NimboCheck1).States & state::Focused, 0u);

    app.Screen().ClearAccessibleEvents();
    // The native id was read at the start and is used here to give the focus back to the same
    // frame.
    app.Screen().Focus(native);
    app.Pump();
    EXPECT_THAT(Events(Kind::Activated), ::testing::ElementsAre(AccessibleEvent { Kind::Activated, IdOf(Form1) }));
    EXPECT_NE(Node(Form1).States & state::Active, 0u);
}

TEST(DemoAccessibility, NothingIsDescribedWhileNobodyListens)
{
    // This test needs an application of its own, because the fixture starts listening before the
    // form is shown.
    test::VclTestApp app;
    app.Application().CreateForm(Form1);
    Form1->Show();
    app.Pump();
    EXPECT_EQ(app.Screen().Accessible().Size(), 0u);

    // Listening may begin after the form is already visible. The tree must then be built from the
    // existing controls and reach the same eleven objects as in the other tests.
    app.Screen().StartAccessibility();
    app.Pump();
    EXPECT_EQ(app.Screen().Accessible().Size(), 11u);

    app.Screen().StopAccessibility();
    app.Pump();
    // After the stop, changes to a caption and a value must not bring any object back into the
    // tree.
    Form1->NimboCheck4->SetCaption("Changed");
    Form1->NimboCheck4->SetChecked(true);
    app.Pump();
    EXPECT_EQ(app.Screen().Accessible().Size(), 0u);
    // The local application is destroyed when the test ends, so the global pointer is cleared
    // before that.
    Form1 = nullptr;
}

} // namespace
