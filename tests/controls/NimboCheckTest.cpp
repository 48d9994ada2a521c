// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "vcl/Exceptions.h"
#include "vcl/Messages.h"
#include "vcl/Registration.h"
#include "vcl/TypeInfo.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>

namespace {

using namespace test;
using Nimbocheck::TNimboCheck;

// Checks TNimboCheck rule by rule: initial values, published properties, image strip and
// prototype, setters that repaint, window recreation, and what destruction releases. The tests
// build controls on the fixture's form, drive them through setters, window messages or the mouse,
// and judge the outcome by getters, by pixels read back or by the fixture's event log. A control
// from NewCheck carries a strip unless the last argument is false; one made with new has neither
// strip nor parent until the test gives it one. That difference matters because several setters
// paint at once and need a parent to do so.
class NimboCheckTest : public CheckFixture { };

// Counts its paints; its own class name keeps it out of radio groups, so it
// only serves where peers play no part.
class TCountingCheck : public TNimboCheck {
public:
    using TNimboCheck::TNimboCheck;
    // Runs from construction onwards, so tests take a snapshot after their setup and compare
    // against that instead of a fixed number.
    int Paints = 0;

protected:
    void Paint() override
    {
        // Counted before the inherited paint, so a paint that raises is counted too.
        ++Paints;
        TNimboCheck::Paint();
    }
};

TEST_F(NimboCheckTest, FreshControlHasTheStatedInitialValues)
{
    // Created directly and never given a parent, so the values read below come from construction
    // alone.
    auto* check = new TNimboCheck(form);
    EXPECT_TRUE(check->Enabled());
    EXPECT_TRUE(check->Visible());
    EXPECT_FALSE(check->Checked());
    EXPECT_FALSE(check->Radio());
    EXPECT_EQ(check->State(), Nimbocheck::stNormal);
    EXPECT_EQ(check->Caption(), "");
    EXPECT_EQ(check->Prototype(), nullptr);
    EXPECT_TRUE(check->Images()->Empty());
    EXPECT_EQ(check->ImageWidth(), 0);
    EXPECT_EQ(check->ImageHeight(), 0);
    EXPECT_FALSE(check->HoverTimer()->IsTicking());
    EXPECT_FALSE(check->ShadowTimer()->IsTicking());
    // Asserted because the two lines below index into the component list.
    ASSERT_EQ(check->ComponentCount(), 2);
    EXPECT_EQ(check->Components(0), check->HoverTimer()) << "the hover timer comes first";
    EXPECT_EQ(check->Components(1), check->ShadowTimer());
    EXPECT_FALSE(check->HandleAllocated()) << "construction makes no window";
    // The inherited settings stay the library's.
    EXPECT_EQ(check->Color(), vcl::clWindow);
    EXPECT_FALSE(check->TabStop());
}

TEST_F(NimboCheckTest, PublishesItsOwnRepublishedAndBaseProperties)
{
    const auto all = TNimboCheck::StaticClassInfo().AllProperties();
    std::vector<std::string> names;
    for (const auto* p : all)
        names.push_back(p->Name);
    // Asserted because a shorter list would make the range of leading names below run past its
    // end.
    ASSERT_EQ(names.size(), 65u);
    const std::vector<std::string> expectedStart { "Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint",
        "HelpType", "HelpKeyword", "HelpContext", "Images", "Enabled", "Checked", "Radio", "Visible", "Caption", "Font",
        "OnClick", "OnMouseEnter", "OnMouseLeave", "OnMouseDown", "OnMouseUp", "OnKeyDown", "OnKeyUp", "OnStopShadow",
        "OnChange", "Prototype", "Align" };
    // Compares the first 29 of the 65 names here and the last one below; the complete order is
    // held against the table in PropertiesTest.
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(expectedStart.size())), expectedStart);
    EXPECT_EQ(names.back(), "OnUnDock");
    struct Default {
        const char* name;
        std::int64_t value;
    };
    // These are the defaults the property descriptions declare, read without making a control.
    // They are a separate thing from the values a fresh control holds, which the test above
    // covers.
    for (const Default& d : { Default { "Enabled", 1 }, Default { "Checked", 0 }, Default { "Radio", 0 },
             Default { "Visible", 1 }, Default { "Color", vcl::clWindow }, Default { "ParentColor", 1 },
             Default { "TabStop", 0 }, Default { "TabOrder", -1 } }) {
        SCOPED_TRACE(d.name);
        const vcl::TPropInfo* p = TNimboCheck::StaticClassInfo().FindProperty(d.name);
        ASSERT_NE(p, nullptr);
        // The optional is dereferenced on the next line, so an absent default has to end the test
        // here.
        ASSERT_TRUE(p->Default.has_value());
        EXPECT_EQ(*p->Default, d.value);
    }
    // Images and Font are objects, Caption is a string and Prototype a reference; for these the
    // description must leave the default empty.
    for (const char* noDefault : { "Images", "Caption", "Font", "Prototype" }) {
        const vcl::TPropInfo* p = TNimboCheck::StaticClassInfo().FindProperty(noDefault);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->Default.has_value()) << noDefault;
    }
}

// The strip stacks six frames vertically, so the frame height is an integer quotient: 78 / 6 = 13,
// 80 / 6 = 13 with two rows left over, and 5 / 6 = 0. The width is taken undivided, and the
// control's own height follows the frame, down to zero.
TEST_F(NimboCheckTest, FrameMetricsFollowTheStripHeightDividedBySix)
{
    struct Case {
        int height;
        int frame;
    };
    for (const Case c : { Case { 78, 13 }, Case { 80, 13 }, Case { 5, 0 } }) {
        SCOPED_TRACE(c.height);
        // Made without a strip, so the metrics checked below can only come from the SetImages
        // call.
        auto* check = NewCheck("C" + std::to_string(c.height), nullptr, 10, 10, false);
        vcl::TBitmap strip;
        LoadStrip(strip, gfx::Bitmap(13, c.height, 0xFF000000));
        check->SetImages(&strip);
        EXPECT_EQ(check->ImageHeight(), c.frame);
        EXPECT_EQ(check->ImageWidth(), 13);
        EXPECT_EQ(check->Height(), c.frame);
        EXPECT_TRUE(check->HandleAllocated()) << "painted at once";
        // The next case puts its control at the same position, so this one goes first.
        delete check;
    }
}

TEST_F(NimboCheckTest, ImagesGivenNothingEmptiesTheOwnStrip)
{
    TNimboCheck* check = NewCheck("A");
    // Null is accepted here, unlike in SetFont: the Images object stays and is emptied, and the
    // control's height drops to the new frame height of zero.
    check->SetImages(nullptr);
    EXPECT_TRUE(check->Images()->Empty());
    EXPECT_EQ(check->ImageWidth(), 0);
    EXPECT_EQ(check->ImageHeight(), 0);
    EXPECT_EQ(check->Height(), 0);
}

// A names B and B names C, and both links are in place before a pixel is read. A has to stop at B
// and draw the strip B owns, although B itself is drawn with the strip of C.
TEST_F(NimboCheckTest, PrototypeLendsItsOwnStripOnlyOneLevelDeep)
{
    TNimboCheck* a = NewCheck("A", nullptr, 10, 10, false);
    TNimboCheck* b = NewCheck("B", nullptr, 10, 30);
    TNimboCheck* c = NewCheck("C", nullptr, 10, 50, false);
    vcl::TBitmap tinted;
    // The last argument is XORed into the frame colours, so 0x00FFFFFF inverts them and one pixel
    // tells which strip was drawn.
    LoadStrip(tinted, MakeStrip(13, 13, 255, 0, 0x00FFFFFF));
    c->SetImages(&tinted);
    b->SetPrototype(c);
    a->SetPrototype(b);
    EXPECT_EQ(a->ImageHeight(), 13);
    EXPECT_EQ(a->Height(), 13);
    EXPECT_EQ(Pixel(a, 0, 0), Rgb(kFrameColors[0])) << "B's own strip, not C's";
    EXPECT_EQ(Pixel(b, 0, 0), Rgb(kFrameColors[0] ^ 0x00FFFFFF));
}

TEST_F(NimboCheckTest, PrototypeItselfDrawsItsOwnStrip)
{
    TNimboCheck* a = NewCheck("A");
    // A lookup that followed prototypes until it met a control without one would never end here;
    // going one level deep returns the control's own strip.
    a->SetPrototype(a);
    EXPECT_EQ(Pixel(a, 0, 0), Rgb(kFrameColors[0]));
    EXPECT_EQ(a->ImageHeight(), 13);
}

TEST_F(NimboCheckTest, PrototypeGoneLeavesTheControlWithItsOwnStrip)
{
    TNimboCheck* a = NewCheck("A");
    TNimboCheck* prototype = NewCheck("P", nullptr, 10, 40, false);
    vcl::TBitmap tinted;
    LoadStrip(tinted, MakeStrip(13, 13, 255, 0, 0x00FFFFFF));
    prototype->SetImages(&tinted);
    a->SetPrototype(prototype);
    EXPECT_EQ(Pixel(a, 0, 0), Rgb(kFrameColors[0] ^ 0x00FFFFFF));
    // Destroying the prototype has to clear the reference in the control that names it; the test
    // does nothing to help.
    delete prototype;
    EXPECT_EQ(a->Prototype(), nullptr);
    // Asks for a fresh paint, since the pixels on screen may still be those drawn from the
    // prototype's strip.
    a->Invalidate();
    EXPECT_EQ(Pixel(a, 0, 0), Rgb(kFrameColors[0])) << "its own strip at the next paint";
}

// Prototype references of every shape, the controls destroyed in every
// order: no survivor may keep naming a destroyed control, and each paints
// from a strip that still exists.
TEST_F(NimboCheckTest, NoControlKeepsAPrototypeThatWasDestroyed)
{
    using Trio = std::array<TNimboCheck*, 3>;
    // The link step runs on three new controls for each destruction order, so it must not hold on
    // to the pointers it is given.
    struct Shape {
        const char* name;
        std::function<void(const Trio&)> link;
    };
    const Shape shapes[] = {
        { "Mutual",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                t[1]->SetPrototype(t[0]);
            } },
        { "LoopOfThree",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                t[1]->SetPrototype(t[2]);
                // Closes the ring A to B to C to A, so whichever control goes first, exactly one
                // survivor names it.
                t[2]->SetPrototype(t[0]);
            } },
        { "MutualThenOneCleared",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                t[1]->SetPrototype(t[0]);
                // A lets go of B while B still names A. If clearing the reference also ended the
                // notice B depends on, B would keep naming A after A is destroyed.
                t[0]->SetPrototype(nullptr);
            } },
        { "MutualThenOneReassigned",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                t[1]->SetPrototype(t[0]);
                // Ends with A naming C, and both B and C naming A. Destroying A first must
                // therefore clear two references, one of them made before A changed its own.
                t[0]->SetPrototype(t[2]);
                t[2]->SetPrototype(t[0]);
            } },
        { "AssignedTwice",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                // Repeating an assignment must neither undo the first one nor leave a trace
                // behind: when B goes, both A and C have to let go of it.
                t[0]->SetPrototype(t[1]);
                t[2]->SetPrototype(t[1]);
            } },
        { "AlsoItsPopupMenuThenNot",
            [](const Trio& t) {
                t[0]->SetPrototype(t[1]);
                t[0]->SetPopupMenu(t[1]);
                // A named B through two properties and now drops one of them. The prototype
                // reference still stands, so A must still learn of B's destruction.
                t[0]->SetPopupMenu(nullptr);
                t[1]->SetPopupMenu(t[0]);
            } },
        { "ItselfAndNamedByOthers",
            [](const Trio& t) {
                // A control that names itself meets its own reference while being destroyed, and B
                // must be released at the same time.
                t[0]->SetPrototype(t[0]);
                t[1]->SetPrototype(t[0]);
                t[2]->SetPrototype(t[1]);
            } },
    };
    for (const Shape& shape : shapes) {
        // Has to start in ascending order, because std::next_permutation returns false after the
        // last arrangement, 2 1 0. From 0 1 2 it visits the six orders, which makes 42 runs for
        // the seven shapes.
        std::array<int, 3> order { 0, 1, 2 };
        do {
            SCOPED_TRACE(std::string(shape.name) + " destroyed in the order " + std::to_string(order[0])
                + std::to_string(order[1]) + std::to_string(order[2]));
            Trio trio { NewCheck("A", nullptr, 10, 10), NewCheck("B", nullptr, 10, 40),
                NewCheck("C", nullptr, 10, 70) };
            shape.link(trio);
            // Lets the linked controls paint once before the first of them goes.
            app.Pump();
            std::vector<TNimboCheck*> alive(trio.begin(), trio.end());
            for (const int index : order) {
                TNimboCheck* going = trio[std::size_t(index)];
                delete going;
                // From here on the pointer to the destroyed control is compared with others but
                // not followed.
                std::erase(alive, going);
                for (TNimboCheck* survivor : alive) {
                    EXPECT_NE(survivor->Prototype(), going) << survivor->Name() << " names a destroyed control";
                    EXPECT_NE(survivor->PopupMenu(), going) << survivor->Name();
                }
                // Painting from a destroyed strip would read freed memory.
                if (HasFailure())
                    return;
                // Makes each survivor paint again now that one strip is gone, so a reference that
                // was missed shows itself at this step and not at some later one.
                for (TNimboCheck* survivor : alive)
                    survivor->Invalidate();
                app.Pump();
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(NimboCheckTest, OwnImagesUnderAPrototypeChangeMetricsButNotTheDrawnStrip)
{
    TNimboCheck* a = NewCheck("A", nullptr, 10, 10, false);
    TNimboCheck* prototype = NewCheck("P", nullptr, 10, 40);
    a->SetPrototype(prototype);
    vcl::TBitmap tall;
    LoadStrip(tall, MakeStrip(13, 20, 255, 0, 0x00FFFFFF));
    // Stores the new strip and takes height 20 from it, while drawing goes on with the prototype's
    // frames of 13 rows. Metrics and drawn strip disagree until the window is made again.
    a->SetImages(&tall);
    EXPECT_EQ(a->ImageHeight(), 20);
    EXPECT_EQ(a->Height(), 20);
    EXPECT_EQ(Pixel(a, 0, 0), Rgb(kFrameColors[0])) << "still the prototype's strip";
    a->RecreateWnd();
    EXPECT_EQ(a->ImageHeight(), 13) << "window creation takes the metrics from the effective strip";
}

TEST_F(NimboCheckTest, ImagesChangedInPlaceRepaintNothingAndKeepMetrics)
{
    TCountingCheck* check = new TCountingCheck(form);
    check->SetParent(form);
    vcl::TBitmap strip;
    LoadStrip(strip, MakeStrip());
    check->SetImages(&strip);
    // Taken after SetImages, because that call paints by itself.
    const int paints = check->Paints;
    // Writes into the bitmap the control already owns, without going through SetImages. The
    // control isn't told, so it keeps the frame height of 13 although the strip now holds frames
    // of 20 rows.
    LoadStrip(*check->Images(), MakeStrip(13, 20));
    // The same holds for the font: a change made on the object itself causes no paint, while
    // SetFont does, as the next test shows.
    check->Font()->SetHeight(-20);
    EXPECT_EQ(check->Paints, paints);
    EXPECT_EQ(check->ImageHeight(), 13);
}

TEST_F(NimboCheckTest, CaptionAndFontPaintOnEveryAssignmentOutsideReading)
{
    auto* check = new TCountingCheck(form);
    check->SetParent(form);
    check->SetCaption("Same");
    // The baseline comes after the first caption, so the next assignment is the one that gives an
    // equal value. The messages aren't pumped before the count is read, so the paint has to happen
    // inside the setter.
    const int paints = check->Paints;
    check->SetCaption("Same");
    EXPECT_EQ(check->Paints, paints + 1) << "nothing compares the caption";
    vcl::TFont font;
    check->SetFont(&font);
    EXPECT_EQ(check->Paints, paints + 2);
}

TEST_F(NimboCheckTest, FontGivenNothingRaisesAndKeepsTheFont)
{
    TNimboCheck* check = NewCheck("A");
    // Changed beforehand, so a font that was reset by the refused assignment would show at the
    // end.
    check->Font()->SetHeight(-20);
    try {
        check->SetFont(nullptr);
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TFont");
    }
    EXPECT_EQ(check->Font()->Height(), -20);
}

// The setter stores its value first and paints afterwards. Without a parent the paint raises, but
// the new caption is already in place, so code that catches the exception can't count on the old
// value.
TEST_F(NimboCheckTest, SetterPaintingWithoutParentRaisesAfterStoring)
{
    auto* check = new TNimboCheck(form);
    // The exception's text quotes this name.
    check->SetName("Lone");
    try {
        check->SetCaption("Stored");
        FAIL() << "no exception";
    } catch (const vcl::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Control 'Lone' has no parent window");
    }
    EXPECT_EQ(check->Caption(), "Stored");
}

TEST_F(NimboCheckTest, VisibleThroughTheControlAndThroughTheLibrary)
{
    TNimboCheck* check = NewCheck("A");
    check->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(check->WindowHandle()));
    EXPECT_FALSE(check->Visible());
    // The cast selects the library's SetVisible, which the control's own method hides. The window
    // is shown again, but the flag that the control's Visible reads stays false, so the two can
    // disagree.
    static_cast<vcl::TControl*>(check)->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(check->WindowHandle()));
    EXPECT_FALSE(check->Visible()) << "the library's route does not update the control's own flag";
}

TEST_F(NimboCheckTest, WindowRecreationStopsTimersAndTakesTabStopFromEnabled)
{
    TNimboCheck* check = NewCheck("A");
    check->SetEnabled(false);
    // Set to true on a disabled control so that recreation has something to overwrite: TabStop
    // takes the value of Enabled, here false, and the earlier setting is lost.
    check->SetTabStop(true);
    MouseTo(check);
    check->RecreateWnd();
    EXPECT_FALSE(check->TabStop());
    EXPECT_FALSE(check->HoverTimer()->Enabled());
    EXPECT_FALSE(check->ShadowTimer()->Enabled());
    // Recreation leaves both timers stopped, with an interval of 10 milliseconds for their next
    // start.
    EXPECT_EQ(check->HoverTimer()->Interval(), 10u);
    EXPECT_EQ(check->ShadowTimer()->Interval(), 10u);
}

TEST_F(NimboCheckTest, PointerNotificationsNeverReachTheParent)
{
    int reached = 0;
    struct TParentProbe : vcl::TGroupBox {
        using TGroupBox::TGroupBox;
        // A local struct cannot use the local variables of the function around it, so the counter
        // is reached through a pointer. It has to be set before an enter or leave message arrives,
        // because Dispatch follows it unchecked.
        int* Reached = nullptr;
        void Dispatch(vcl::TMessage& m) override
        {
            if (m.Msg == vcl::CM_MOUSEENTER || m.Msg == vcl::CM_MOUSELEAVE)
                ++*Reached;
            // Passes the message on, so the box goes on working as a normal parent.
            TGroupBox::Dispatch(m);
        }
    };
    auto* box = new TParentProbe(form);
    box->Reached = &reached;
    box->SetParent(form);
    box->SetBounds(0, 0, 200, 100);
    TNimboCheck* check = NewCheck("A", box);
    check->Perform(vcl::CM_MOUSEENTER);
    check->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_EQ(reached, 0);
    // The control's own events still fire; only the way up to the parent is closed.
    EXPECT_EQ(log, (std::vector<std::string> { "A.MouseEnter", "A.MouseLeave" }));
}

TEST_F(NimboCheckTest, EraseRequestIsConsumedWithNothingErased)
{
    TNimboCheck* check = NewCheck("A");
    (void)Pixel(check, 0, 0); // painted, and nothing left to paint
    // A colour the control never paints covers it; an erase that reached the
    // library's handling would fill the control with its Color.
    const HDC dc = GetDC(check->Handle());
    // RGB(1, 2, 3) is stored with red in the low byte, as 0x030201; Pixel gives red in the high
    // byte, so the same colour is expected as 0x010203.
    const HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
    const RECT all { 0, 0, check->Width(), check->Height() };
    FillRect(dc, &all, marker);
    // A return value of zero tells Windows that the background was not erased.
    EXPECT_EQ(SendMessageA(check->Handle(), WM_ERASEBKGND, WPARAM(dc), 0), 0);
    ReleaseDC(check->Handle(), dc);
    DeleteObject(marker);
    // The four corners and the middle of a control 81 wide and 13 high.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 80, 0 }, { 0, 12 }, { 80, 12 }, { 40, 6 } })
        EXPECT_EQ(Pixel(check, x, y), 0x010203u) << x << "," << y;
}

TEST_F(NimboCheckTest, SecondShadowClassRegistrationFailsAndIsIgnored)
{
    NewCheck("A");
    // Windows refuses a second class of the same name in one process, and the function passes that
    // on as zero.
    EXPECT_EQ(Nimbocheck::RegisterShadowClass(), 0) << "the first window creation registered it";
    // Creating another window tries the registration again, and its failure must not keep the
    // control from being made.
    NewCheck("B");
    WNDCLASSEXA info {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExA(nullptr, "ShadowClass", &info));
    EXPECT_EQ(info.lpfnWndProc, &Nimbocheck::ShadowWndProc);
    EXPECT_EQ(info.style, UINT(CS_HREDRAW | CS_VREDRAW));
}

TEST(NimboCheckRegister, PlacesTheClassOnTheSamplesPage)
{
    std::string page;
    std::vector<std::string> classes;
    // Stands in for the procedure that receives registered components, and copies what it is
    // given, since the span need not outlive the call.
    vcl::SetRegisterComponentsProc([&](const std::string& p, std::span<const vcl::TClassInfo* const> list) {
        page = p;
        for (const auto* c : list)
            classes.push_back(c->Name());
    });
    Nimbocheck::Register();
    // The procedure refers to locals of this test, so it has to be removed before they go out of
    // scope.
    vcl::SetRegisterComponentsProc({});
    EXPECT_EQ(page, "Samples");
    EXPECT_EQ(classes, std::vector<std::string> { "TNimboCheck" });
    // Called with no procedure in place, registration raises an exception instead of passing
    // silently.
    EXPECT_THROW(Nimbocheck::Register(), vcl::EComponentError);
}

TEST_F(NimboCheckTest, DestroyedControlReleasesEverythingItOwns)
{
    TNimboCheck* check = NewCheck("A");
    MouseTo(check);
    Press();
    Release(); // a fade and a pulse are running now
    ASSERT_NE(check->HoverBitmap(), nullptr);
    ASSERT_NE(check->ShadowWnd(), nullptr);
    // Kept aside, because the control can't be asked for it after the delete.
    HWND pulse = check->ShadowWnd();
    delete check;
    EXPECT_FALSE(IsWindow(pulse));
    app.Ticks(30); // no tick reaches the destroyed control (the sanitizers would tell)
    // A pulse cut short by destruction must not report that it ended.
    EXPECT_THAT(log, ::testing::Not(::testing::Contains("A.StopShadow")));
}

} // namespace
