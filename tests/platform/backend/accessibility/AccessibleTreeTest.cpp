// SPDX-License-Identifier: MIT

#include "platform/backend/accessibility/AccessibleTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace backend;
using Kind = AccessibleEvent::Kind;
using ::testing::ElementsAre;
namespace state = accessible_state;

// Drives an AccessibleTree through Update and Remove and compares two things with the expected
// values: the events handed to its callback, in order, and the answers of its queries. Make builds
// a node with a role chosen from its parent, and State builds the event expected for one changed
// state bit. The fixture grows a tree of four objects and then empties the event list, so a
// fixture test sees just the events of its own changes. Tests that need the events of a fresh
// tree, or a different shape, build their own tree.
AccessibleNode Make(AccessibleId id, AccessibleId parent, std::uint32_t states = 0, int order = -1)
{
    AccessibleNode node;
    node.Id = id;
    node.Parent = parent;
    node.Role = parent == kApplication ? AccessibleRole::Frame : AccessibleRole::CheckBox;
    node.Name = "object " + std::to_string(id);
    node.States = states;
    node.Order = order;
    return node;
}

// The positions for child and index, which ChildAdded and ChildRemoved use, are filled with
// kApplication and 0 so that the state bit and its new value land in the last two places.
AccessibleEvent State(AccessibleId id, std::uint32_t which, bool value)
{
    return { Kind::StateChanged, id, kApplication, 0, which, value };
}

// A frame (1) with two children (10, 11) and a grandchild (100 under 10).
class AccessibleTreeTest : public ::testing::Test {
protected:
    AccessibleTreeTest()
    {
        // Parents go in before their children, since Update refuses a node whose parent it doesn't
        // know.
        tree.Update(Make(1, kApplication, state::Visible));
        tree.Update(Make(10, 1, state::Visible | state::Showing));
        tree.Update(Make(11, 1));
        tree.Update(Make(100, 10));
        // Drops the events of the building itself; otherwise every expected list would have to
        // begin with them.
        events.clear();
    }

    // Declared before the tree because the tree's callback appends to it: members are destroyed in
    // reverse order, so the list outlives the tree that writes to it.
    std::vector<AccessibleEvent> events;
    AccessibleTree tree { [this](const AccessibleEvent& event) { events.push_back(event); } };
};

TEST_F(AccessibleTreeTest, NewObjectsJoinTheirParentInOrderAndAreAnnounced)
{
    EXPECT_EQ(tree.Children(kApplication), std::vector<AccessibleId> { 1 });
    EXPECT_EQ(tree.Children(1), (std::vector<AccessibleId> { 10, 11 }));
    // Indexes count from 0 among the siblings, so 11, after 10, has 1.
    EXPECT_EQ(tree.IndexInParent(11), 1);
    // The frame is found through more than one level: 100 is under 10, which is under 1.
    EXPECT_EQ(tree.FrameOf(100), AccessibleId(1));

    ASSERT_TRUE(tree.Update(Make(12, 1)));
    // The numbers are parent 1, child 12 and index 2, as 10 and 11 already hold 0 and 1.
    EXPECT_THAT(events, ElementsAre(AccessibleEvent { Kind::ChildAdded, 1, 12, 2 }));
}

// A reader that comes after the program hears of its active window and
// focused control only as new objects: they say so as if they had just
// become active and focused, frames before their controls; only frames
// are activated.
TEST(AccessibleTreeStart, ANewActiveFrameAndANewFocusedObjectAreAnnouncedAsSuch)
{
    std::vector<AccessibleEvent> events;
    AccessibleTree tree([&](const AccessibleEvent& event) { events.push_back(event); });
    // Visible is set here and Checked on object 11, yet neither is announced: for a new object
    // just Active and Focused follow its ChildAdded.
    tree.Update(Make(1, kApplication, state::Visible | state::Active | state::Focused));
    tree.Update(Make(10, 1, state::Visible | state::Active));
    tree.Update(Make(11, 1, state::Focused | state::Checked));
    EXPECT_THAT(events,
        ElementsAre(AccessibleEvent { Kind::ChildAdded, kApplication, 1, 0 }, State(1, state::Active, true),
            AccessibleEvent { Kind::Activated, 1 }, State(1, state::Focused, true),
            AccessibleEvent { Kind::Focused, 1 }, AccessibleEvent { Kind::ChildAdded, 1, 10, 0 },
            State(10, state::Active, true), AccessibleEvent { Kind::ChildAdded, 1, 11, 1 },
            State(11, state::Focused, true), AccessibleEvent { Kind::Focused, 11 }));
}

TEST(AccessibleTreeGroups, ARadioButtonsGroupIsTheRadioButtonsUnderItsParent)
{
    AccessibleTree tree;
    // Make would give each object under a frame or panel the check box role, so the wanted role is
    // put in before the node reaches the tree.
    const auto add = [&](AccessibleId id, AccessibleId parent, AccessibleRole role) {
        AccessibleNode node = Make(id, parent);
        node.Role = role;
        tree.Update(node);
    };
    add(1, kApplication, AccessibleRole::Frame);
    add(10, 1, AccessibleRole::Panel);
    add(11, 10, AccessibleRole::RadioButton);
    add(12, 10, AccessibleRole::CheckBox);
    add(13, 10, AccessibleRole::RadioButton);
    // Shares the frame with the buttons of panel 10 but not their parent, which is what keeps it
    // out of their group.
    add(20, 1, AccessibleRole::RadioButton);
    EXPECT_EQ(tree.GroupOf(11), (std::vector<AccessibleId> { 11, 13 }));
    EXPECT_EQ(tree.GroupOf(13), (std::vector<AccessibleId> { 11, 13 }));
    EXPECT_EQ(tree.GroupOf(20), std::vector<AccessibleId> { 20 }); // alone under its frame
    EXPECT_TRUE(tree.GroupOf(12).empty()); // no radio button
    EXPECT_TRUE(tree.GroupOf(99).empty()); // no object
}

TEST_F(AccessibleTreeTest, AnOrderedObjectGoesBeforeTheFirstSiblingWithAGreaterOrder)
{
    // A tree without a callback: just the resulting order of the children matters here.
    AccessibleTree ordered;
    ordered.Update(Make(1, kApplication));
    ordered.Update(Make(30, 1, 0, 3));
    ordered.Update(Make(99, 1)); // no order: after all
    // Order 1 is below the 3 of object 30, so 10 goes before it. Order 2 then passes 10 and also
    // stops at 30, which gives 10, 20, 30, with the unordered 99 still last.
    ordered.Update(Make(10, 1, 0, 1));
    ordered.Update(Make(20, 1, 0, 2));
    EXPECT_EQ(ordered.Children(1), (std::vector<AccessibleId> { 10, 20, 30, 99 }));
    EXPECT_EQ(ordered.IndexInParent(20), 1);
}

TEST_F(AccessibleTreeTest, AChangedObjectSaysWhatChangedNameAndRoleFirstThenEachStateInOrder)
{
    // Works on a copy, so the tree still holds the old values and Update has something to compare
    // the new ones with.
    AccessibleNode changed = *tree.Find(10);
    changed.Name = "renamed";
    changed.Role = AccessibleRole::RadioButton;
    // The object had Visible and Showing. Visible is lost, Showing stays and is silent, and
    // Enabled, Checked and Focused are gained, which makes four state events, the last followed by
    // Focused.
    changed.States = state::Checked | state::Focused | state::Showing | state::Enabled;
    changed.Screen = { 1, 2, 3, 4 };
    ASSERT_TRUE(tree.Update(changed));
    EXPECT_THAT(events,
        ElementsAre(AccessibleEvent { Kind::RoleChanged, 10 }, AccessibleEvent { Kind::NameChanged, 10 },
            State(10, state::Visible, false), State(10, state::Enabled, true), State(10, state::Checked, true),
            State(10, state::Focused, true), AccessibleEvent { Kind::Focused, 10 }));
    // The new rectangle is stored although no event told of it.
    EXPECT_EQ(tree.Find(10)->Screen, (gfx::Rect { 1, 2, 3, 4 }));

    // The same description again says nothing; losing the focus is no focus event.
    events.clear();
    tree.Update(changed);
    EXPECT_TRUE(events.empty());
    changed.States &= ~state::Focused;
    tree.Update(changed);
    EXPECT_THAT(events, ElementsAre(State(10, state::Focused, false)));
}

TEST_F(AccessibleTreeTest, OnlyFramesAnnounceActivation)
{
    tree.Update(Make(1, kApplication, state::Visible | state::Active));
    tree.Update(Make(11, 1, state::Active));
    tree.Update(Make(1, kApplication, state::Visible));
    // Object 11 gets the state event alone, as it is no frame. Frame 1 was Visible throughout, so
    // just its Active bit is reported, each time before Activated or Deactivated.
    EXPECT_THAT(events,
        ElementsAre(State(1, state::Active, true), AccessibleEvent { Kind::Activated, 1 },
            State(11, state::Active, true), State(1, state::Active, false), AccessibleEvent { Kind::Deactivated, 1 }));
}

TEST_F(AccessibleTreeTest, RemovingAnObjectTakesItsDescendantsAndAnnouncesOnlyItself)
{
    tree.Remove(10);
    // The index is the place 10 had before it left. Nothing is said of 100, so a listener has to
    // drop the whole branch on this one event.
    EXPECT_THAT(events, ElementsAre(AccessibleEvent { Kind::ChildRemoved, 1, 10, 0 }));
    EXPECT_FALSE(tree.Contains(10));
    EXPECT_FALSE(tree.Contains(100));
    EXPECT_EQ(tree.Children(1), std::vector<AccessibleId> { 11 });
    EXPECT_EQ(tree.Size(), 2u);

    events.clear();
    tree.Remove(10); // already gone
    // The application is the root and not a removable object; asking for it leaves frame 1 and
    // object 11 in place.
    tree.Remove(kApplication);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tree.Size(), 2u);
}

TEST_F(AccessibleTreeTest, MovingToAnotherParentLeavesTheOldOneAndJoinsTheNewOne)
{
    ASSERT_TRUE(tree.Update(Make(100, 11)));
    // The removal comes first, with the index under the old parent, so a listener doesn't see 100
    // under two parents at once.
    EXPECT_THAT(events,
        ElementsAre(
            AccessibleEvent { Kind::ChildRemoved, 10, 100, 0 }, AccessibleEvent { Kind::ChildAdded, 11, 100, 0 }));
    EXPECT_TRUE(tree.Children(10).empty());
    EXPECT_EQ(tree.Children(11), std::vector<AccessibleId> { 100 });
}

TEST_F(AccessibleTreeTest, UpdatesThatWouldBreakTheTreeAreRefused)
{
    struct Case {
        const char* Name;
        AccessibleNode Node;
    };
    // The last three would close a loop: 100 lies under 10, which lies under 1, so putting 10 or 1
    // below 100 would cut the branch off from the application.
    const Case cases[] = {
        { "the application itself", Make(kApplication, kApplication) },
        { "unknown parent", Make(50, 7) },
        { "own parent", Make(10, 10) },
        { "under its own descendant", Make(10, 100) },
        { "under its own child, two levels", Make(1, 100) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(tree.Update(c.Node));
    }
    // A refusal changes nothing at all: no event, the old parent kept, and the same four objects.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tree.Find(10)->Parent, AccessibleId(1));
    EXPECT_EQ(tree.Size(), 4u);
}

TEST_F(AccessibleTreeTest, ChildAtFindsTheTopmostShowingChildUnderThePoint)
{
    AccessibleNode low = Make(10, 1, state::Showing);
    low.Screen = { 0, 0, 10, 10 };
    AccessibleNode high = Make(11, 1, state::Showing);
    high.Screen = { 5, 5, 10, 10 };
    tree.Update(low);
    tree.Update(high);
    // The rectangles overlap from 5 to 9 in both directions, so (7, 7) lies in both and the later
    // child wins. (2, 2) lies in the first alone, and (15, 2) is right of the first and above the
    // second.
    EXPECT_EQ(tree.ChildAt(1, { 7, 7 }), AccessibleId(11));
    EXPECT_EQ(tree.ChildAt(1, { 2, 2 }), AccessibleId(10));
    EXPECT_EQ(tree.ChildAt(1, { 15, 2 }), std::nullopt);
    high.States = 0; // hidden: the one below shows through
    tree.Update(high);
    EXPECT_EQ(tree.ChildAt(1, { 7, 7 }), AccessibleId(10));
    // An unknown parent gives no child, just like a point that hits nothing.
    EXPECT_EQ(tree.ChildAt(99, { 7, 7 }), std::nullopt);
}

TEST_F(AccessibleTreeTest, RequestsNeedAnActionOrFocusAndAnEnabledObject)
{
    AccessibleNode node = Make(10, 1, state::Enabled | state::Focusable);
    node.Action = "click";
    tree.Update(node);
    // An object has at most one action, so 0 is the one index that can be carried out.
    EXPECT_TRUE(tree.CanAct(10, 0));
    EXPECT_FALSE(tree.CanAct(10, 1));
    EXPECT_FALSE(tree.CanAct(10, -1));
    EXPECT_TRUE(tree.CanFocus(10));
    EXPECT_FALSE(tree.CanAct(11, 0)); // no action
    EXPECT_FALSE(tree.CanFocus(11)); // not focusable
    EXPECT_FALSE(tree.CanAct(12345, 0)); // unknown
    // The action text and Focusable stay, so the two refusals below come from the missing Enabled
    // alone.
    node.States = state::Focusable;
    tree.Update(node);
    EXPECT_FALSE(tree.CanAct(10, 0));
    EXPECT_FALSE(tree.CanFocus(10));
}

} // namespace
