// SPDX-License-Identifier: MIT

#include "vcl/Component.h"
#include "vcl/Exceptions.h"
#include "vcl/Registration.h"
#include "vcl/TypeInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises component ownership, removal notifications, naming, run-time class data and string
// formatting in small GoogleTest cases. A probe's destructor has no other route to the running
// test, so it writes through this global pointer, which the fixture aims at its own vector before
// a test and clears afterwards. Removals are kept in the probe that was told of them, and a test
// compares them by address once the component is gone. The cases at the end use no fixture; they
// work on class descriptions, the process-wide registration hook and Format.
std::vector<std::string>* gLog = nullptr;

// A component that records its destruction and the notifications it gets.
class TProbe : public vcl::TComponent {
public:
    explicit TProbe(vcl::TComponent* owner, std::string label)
        : TComponent(owner)
        , FLabel(std::move(label))
    {
    }
    ~TProbe() override
    {
        // The label is still alive here, because members go after the destructor body. The base
        // class destructor runs later still, so an owner is logged before the components it owns.
        if (gLog)
            gLog->push_back("destroy " + FLabel);
    }

    // The components this one was told are going, by address only: they are
    // half destroyed when the notification comes.
    std::vector<const void*> Seen;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override
    {
        // The base class gets the notification whatever the operation; the record below is limited
        // to removals.
        TComponent::Notification(component, operation);
        if (operation == vcl::TOperation::opRemove)
            Seen.push_back(component);
    }

private:
    // Kept apart from the component's Name, which the constructor does not set, so labels are free
    // of the naming rules.
    std::string FLabel;
};

// Adds nothing but a distinct C++ type. It brings no class description of its own, so ClassName
// can tell it from TProbe only by the run-time type.
class TDerivedProbe : public TProbe {
public:
    using TProbe::TProbe;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    // Runs after the test body's local probes are gone, so their destruction is still logged, and
    // before the vector itself is destroyed, so the pointer does not dangle.
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log;
};

TEST_F(ComponentTest, OwnerDestroysOwnedNewestFirstAfterItsOwnDestructor)
{
    auto* root = new TProbe(nullptr, "root");
    auto* a = new TProbe(root, "a");
    // Owned by a, not by root, so it is missing from root's count of 2 and goes only when a does.
    new TProbe(a, "a1");
    new TProbe(root, "b");
    ASSERT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(0), a);
    // The root's own destructor body logs first. Its base part then destroys b, the newest, and a,
    // whose base part in turn destroys a1.
    delete root;
    EXPECT_THAT(log, ::testing::ElementsAre("destroy root", "destroy b", "destroy a", "destroy a1"));
}

TEST_F(ComponentTest, DestroyedComponentLeavesItsOwnersList)
{
    TProbe root(nullptr, "root");
    auto* a = new TProbe(&root, "a");
    auto* b = new TProbe(&root, "b");
    // Deleting an owned component directly has to detach it, or root would delete it a second time
    // at the end of the test.
    delete a;
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), b);
    // The list closes the gap: b moves from index 1 to index 0.
    EXPECT_EQ(b->ComponentIndex(), 0);
}

TEST_F(ComponentTest, FreeNotificationTellsEachSideOnceAndForgetsWhenRemoved)
{
    TProbe watcher(nullptr, "watcher");
    auto* target = new TProbe(nullptr, "target");
    auto* other = new TProbe(nullptr, "other");
    watcher.FreeNotification(target);
    watcher.FreeNotification(target); // a second request is not a second notification
    watcher.FreeNotification(other);
    watcher.RemoveFreeNotification(other);
    // Copied before the delete, because the value of a deleted pointer may no longer be relied on.
    const void* targetAddress = target;
    delete target;
    delete other;
    // A single entry proves two things: the repeated request did not double the notification, and
    // the withdrawn one for other left nothing behind.
    EXPECT_THAT(watcher.Seen, ::testing::ElementsAre(targetAddress));
}

// Two components linked for two reasons: withdrawing one request leaves the
// link, whichever side made the requests.
TEST_F(ComponentTest, WithdrawingOneOfTwoRequestsKeepsTheLink)
{
    struct Case {
        const char* name;
        bool secondFromTarget; // the second request made by the target, or by the watcher again
    };
    // Each pass builds a new pair, so no request carries over from one case to the next.
    for (const Case& c : { Case { "EachNamesTheOther", true }, Case { "OneNamesTheOtherTwice", false } }) {
        SCOPED_TRACE(c.name);
        TProbe watcher(nullptr, "watcher");
        auto* target = new TProbe(nullptr, "target");
        watcher.FreeNotification(target);
        if (c.secondFromTarget)
            target->FreeNotification(&watcher);
        else
            watcher.FreeNotification(target);
        // Two requests less one leaves one, in both cases, so deleting the target must still be
        // reported.
        watcher.RemoveFreeNotification(target);
        const void* targetAddress = target;
        delete target;
        EXPECT_THAT(watcher.Seen, ::testing::ElementsAre(targetAddress));
    }
}

TEST_F(ComponentTest, WatcherDestroyedFirstIsForgottenByTarget)
{
    TProbe target(nullptr, "target");
    const void* watcherAddress = nullptr;
    {
        TProbe watcher(nullptr, "watcher");
        watcherAddress = &watcher;
        // The target makes the request here, and the end of the inner scope destroys the watcher
        // while the target lives on.
        target.FreeNotification(&watcher);
    }
    EXPECT_THAT(target.Seen, ::testing::ElementsAre(watcherAddress));
    // The watcher is gone: destroying the target must not reach it (ASan would report).
}

TEST_F(ComponentTest, NamesAreIdentifiersAndUniqueUnderOneOwner)
{
    TProbe root(nullptr, "root");
    auto* a = new TProbe(&root, "a");
    auto* b = new TProbe(&root, "b");
    a->SetName("Button1");
    EXPECT_EQ(root.FindComponent("BUTTON1"), a);
    // Differs from a's name only in case, which counts as a duplicate. The next two fail for a
    // leading digit and for a space.
    EXPECT_THROW(b->SetName("button1"), vcl::EComponentError);
    EXPECT_THROW(b->SetName("1abc"), vcl::EComponentError);
    EXPECT_THROW(b->SetName("a b"), vcl::EComponentError);
    // A refused name leaves the previous one in place. Both probes started with an empty name, so
    // the uniqueness rule does not apply to empty names.
    EXPECT_EQ(b->Name(), "");
    b->SetName("Button2");
    EXPECT_EQ(root.FindComponent("Button2"), b);
}

TEST_F(ComponentTest, ClassNameIsTheRunTimeClassWithoutNamespace)
{
    TProbe probe(nullptr, "p");
    TDerivedProbe derived(nullptr, "d");
    vcl::TComponent& asBase = derived;
    EXPECT_EQ(probe.ClassName(), "TProbe");
    EXPECT_EQ(asBase.ClassName(), "TDerivedProbe");
    EXPECT_EQ(vcl::TComponent(nullptr).ClassName(), "TComponent");
}

TEST(Persistent, AssigningNilRaisesTheLibraryError)
{
    vcl::TComponent component(nullptr);
    try {
        component.Assign(nullptr);
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TComponent");
    }
}

TEST(Registration, WithoutDesignerHookRaisesAndWithOneHandsOverPageAndClasses)
{
    // The hook is shared by the whole process, so it is emptied first in case another test left
    // one installed.
    vcl::SetRegisterComponentsProc({});
    try {
        vcl::RegisterComponents("Samples", { &vcl::TComponent::StaticClassInfo() });
        FAIL() << "no exception";
    } catch (const vcl::EComponentError& e) {
        EXPECT_EQ(e.Message(), "Invalid component registration");
    }

    std::string page;
    std::vector<std::string> names;
    vcl::SetRegisterComponentsProc([&](const std::string& p, std::span<const vcl::TClassInfo* const> classes) {
        page = p;
        for (const auto* c : classes)
            names.push_back(c->Name());
    });
    vcl::RegisterComponents("Samples", { &vcl::TComponent::StaticClassInfo() });
    // The hook holds references to page and names, so it must be gone before they are.
    vcl::SetRegisterComponentsProc({});
    EXPECT_EQ(page, "Samples");
    EXPECT_THAT(names, ::testing::ElementsAre("TComponent"));
}

TEST(ClassRegistry, FindsByNameIgnoringCaseAndRaisesForUnknown)
{
    vcl::RegisterClass(vcl::TComponent::StaticClassInfo());
    EXPECT_EQ(vcl::GetClass("tcomponent"), &vcl::TComponent::StaticClassInfo());
    try {
        vcl::FindClass("TFoo");
        FAIL() << "no exception";
    } catch (const vcl::EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TFoo not found");
    }
}

// A declared property is stored and found only in the classes that publish
// it, at the place they publish it; publishing a name nobody declared is
// refused at once.
TEST(ClassInfo, DeclaredPropertiesAppearWhereADescendantPublishesThem)
{
    vcl::TClassInfo base("TBase", &vcl::TComponent::StaticClassInfo());
    // The getters return fixed numbers, 7 for Size and 8 for Depth, so a value read back tells
    // which property was found.
    base.Declare(vcl::prop::Integer<vcl::TComponent>(
        "Size", [](const vcl::TComponent&) { return 7; }, [](vcl::TComponent&, std::int64_t) {}));
    base.Declare(vcl::prop::Integer<vcl::TComponent>(
        "Depth", [](const vcl::TComponent&) { return 8; }, [](vcl::TComponent&, std::int64_t) {}));
    vcl::TClassInfo derived("TDerived", &base);
    // Order and case differ from the declarations on purpose: the list below follows the
    // publishing order but keeps the declared spelling, after the inherited Name and Tag.
    derived.Publish({ "depth", "Size" });

    EXPECT_EQ(base.FindProperty("Size"), nullptr);
    std::vector<std::string> names;
    for (const vcl::TPropInfo* p : derived.AllProperties())
        names.push_back(p->Name);
    EXPECT_THAT(names, ::testing::ElementsAre("Name", "Tag", "Depth", "Size"));
    vcl::TComponent component(nullptr);
    EXPECT_EQ(derived.FindProperty("SIZE")->GetOrdinal(component), 7);

    vcl::TClassInfo wrong("TWrong", &base);
    EXPECT_THROW(wrong.Publish({ "Width" }), std::logic_error);
}

TEST(Format, ReplacesEachPlaceholderInOrder)
{
    EXPECT_EQ(vcl::Format("Control '%s' has no parent window", { "NimboCheck1" }),
        "Control 'NimboCheck1' has no parent window");
    // A doubled percent sign yields one and uses up no argument, so b is left for the last
    // placeholder.
    EXPECT_EQ(vcl::Format("%s%%%s", { "a", "b" }), "a%b");
    // With no argument left, the placeholder stays in the text as it is.
    EXPECT_EQ(vcl::Format("%s and %s", { "one" }), "one and %s");
}

} // namespace
