// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "vcl/Exceptions.h"

#include <gmock/gmock.h>

namespace {

using namespace test;
using Nimbocheck::TNimboCheck;

// A class derived from the control: never a peer of a TNimboCheck, though
// it clears its TNimboCheck peers itself.
class TDerivedCheck : public TNimboCheck {
public:
    using TNimboCheck::TNimboCheck;
};

class RadioTest : public CheckFixture {
protected:
    RadioTest()
    {
        box->SetParent(form);
        box->SetBounds(150, 0, 140, 190);
    }

    TNimboCheck* Radio(const std::string& name, bool checked, vcl::TWinControl* parent = nullptr)
    {
        TNimboCheck* check = NewCheck(name, parent, 10, 10 + 16 * int(radios++ % 8));
        check->SetRadio(true);
        check->SetChecked(checked);
        return check;
    }

    // Two checked radio peers under the form: each was checked under a
    // parent of its own, then moved, since checking under one parent clears.
    std::pair<TNimboCheck*, TNimboCheck*> TwoCheckedPeers()
    {
        TNimboCheck* a = Radio("A", true);
        TNimboCheck* b = Radio("B", true, box);
        b->SetParent(form);
        log.clear();
        return { a, b };
    }

    vcl::TGroupBox* box = new vcl::TGroupBox(form);
    unsigned radios = 0;
};

TEST_F(RadioTest, CheckingClearsCheckedPeersInParentOrderWhileStillUnchecked)
{
    auto [a, b] = TwoCheckedPeers();
    TNimboCheck* c = Radio("C", false);
    log.clear();
    std::vector<bool> cDuringPeers;
    const auto observe = [&](TNimboCheck* peer) {
        peer->SetOnChange([&, peer](vcl::TObject*) {
            log.push_back(peer->Name() + ".Change");
            cDuringPeers.push_back(c->Checked());
        });
    };
    observe(a);
    observe(b);
    c->SetChecked(true);
    EXPECT_EQ(log, (std::vector<std::string> { "A.Change", "B.Change", "C.Change" }));
    EXPECT_EQ(cDuringPeers, (std::vector<bool> { false, false }));
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(b->Checked());
    EXPECT_TRUE(c->Checked());
}

TEST_F(RadioTest, SettingTheSameValueStillRepaintsAndNotifies)
{
    struct Case {
        const char* name;
        bool radio;
        bool value;
        bool clearsPeer;
    };
    for (const Case k : { Case { "check box, true", false, true, false }, Case { "radio, true", true, true, true },
             Case { "radio, false", true, false, false } }) {
        SCOPED_TRACE(k.name);
        TNimboCheck* peer = Radio("Peer", true);
        TNimboCheck* self = NewCheck("Self", nullptr, 10, 40);
        self->SetRadio(false);
        self->SetChecked(k.value);
        self->SetRadio(k.radio);
        peer->SetParent(box);
        peer->SetChecked(true);
        peer->SetParent(form);
        log.clear();
        self->SetChecked(k.value); // the value it already has
        EXPECT_EQ(std::count(log.begin(), log.end(), "Self.Change"), 1);
        EXPECT_EQ(peer->Checked(), !k.clearsPeer);
        delete peer;
        delete self;
        log.clear();
    }
}

TEST_F(RadioTest, CheckBoxModeClearsNobody)
{
    auto [a, b] = TwoCheckedPeers();
    TNimboCheck* plain = NewCheck("Plain");
    plain->SetChecked(true);
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(b->Checked());
}

TEST_F(RadioTest, DifferentParentsNeverInterfere)
{
    TNimboCheck* onForm = Radio("OnForm", true);
    TNimboCheck* inBox = Radio("InBox", true, box);
    TNimboCheck* other = Radio("Other", false, box);
    other->SetChecked(true);
    EXPECT_TRUE(onForm->Checked());
    EXPECT_FALSE(inBox->Checked());
}

TEST_F(RadioTest, DerivedClassesAreNoPeersButClearPeers)
{
    auto* derived = new TDerivedCheck(form);
    derived->SetName("Derived");
    derived->SetParent(box);
    derived->SetBounds(10, 100, 81, 13);
    derived->SetRadio(true);
    derived->SetChecked(true);
    derived->SetParent(form);
    TNimboCheck* plain = Radio("Plain", false);
    plain->SetChecked(true);
    EXPECT_TRUE(derived->Checked()) << "a derived class is never cleared by a TNimboCheck";
    derived->SetChecked(true);
    EXPECT_FALSE(plain->Checked()) << "a derived class does clear its TNimboCheck peers";
}

TEST_F(RadioTest, UncheckingLeavesTheGroupWithNoneChecked)
{
    TNimboCheck* a = Radio("A", true);
    TNimboCheck* b = Radio("B", false);
    a->SetChecked(false);
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(b->Checked());
}

TEST_F(RadioTest, RadioOnACheckedControlClearsPeersThenNotifiesOnce)
{
    TNimboCheck* a = Radio("A", true);
    TNimboCheck* b = NewCheck("B", nullptr, 10, 60);
    b->SetChecked(true);
    log.clear();
    b->SetRadio(true);
    EXPECT_EQ(log, (std::vector<std::string> { "A.Change", "B.Change" }));
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
}

TEST_F(RadioTest, HandlerChangingTheChildrenDuringTheScan)
{
    const auto peers = TwoCheckedPeers();
    TNimboCheck* a = peers.first;
    TNimboCheck* b = peers.second;
    TNimboCheck* c = Radio("C", false);
    // A's handler removes A itself from the form: B moves to an index
    // already passed, so the scan does not reach it. (Handlers capture
    // pointers, not the structured bindings, which Clang 14 cannot capture.)
    a->SetOnChange([&, self = a](vcl::TObject*) {
        log.push_back("A.Change");
        self->SetParent(box);
    });
    log.clear();
    c->SetChecked(true);
    EXPECT_EQ(log, (std::vector<std::string> { "A.Change", "C.Change" }));
    EXPECT_TRUE(b->Checked()) << "moved to an index already passed";
    // A handler that adds a checked radio peer at the end: it is visited.
    Radio("D", false);
    TNimboCheck* e = Radio("E", true, box);
    log.clear();
    b->SetOnChange([&, added = e](vcl::TObject*) {
        log.push_back("B.Change");
        added->SetParent(form);
    });
    c->SetChecked(true);
    EXPECT_FALSE(b->Checked());
    EXPECT_FALSE(e->Checked()) << "added behind the index: the count is read anew";
}

// A cleared peer's handler that takes the scanning control out of its
// parent: the scan ends there, with the later peers untouched, and the rest
// of the setter runs under wherever the control is now.
TEST_F(RadioTest, HandlerTakingTheScanningControlAwayEndsTheScan)
{
    struct Case {
        const char* name;
        bool toBox; // moved into the group box, or left without a parent
    };
    for (const Case& k : { Case { "MovedToAnotherParent", true }, Case { "LeftWithoutParent", false } }) {
        SCOPED_TRACE(k.name);
        auto [a, b] = TwoCheckedPeers();
        TNimboCheck* c = Radio("C", false);
        // Under the box, a checked peer at an index the scan of the form
        // would reach next.
        TNimboCheck* boxed[] = { Radio("D", false, box), Radio("E", false, box), Radio("F", true, box) };
        log.clear();
        a->SetOnChange([&, k](vcl::TObject*) {
            log.push_back("A.Change");
            c->SetParent(k.toBox ? box : nullptr);
        });
        log.clear();
        if (k.toBox) {
            c->SetChecked(true);
            EXPECT_EQ(log, (std::vector<std::string> { "A.Change", "C.Change" }));
        } else {
            // Painting a control without a parent raises the library's error,
            // which the message loop shows; the value is stored first.
            EXPECT_THROW(c->SetChecked(true), vcl::EInvalidOperation);
            EXPECT_EQ(log, (std::vector<std::string> { "A.Change" }));
        }
        EXPECT_TRUE(c->Checked());
        EXPECT_FALSE(a->Checked());
        EXPECT_TRUE(b->Checked()) << "the scan ended with the control gone from the form";
        EXPECT_TRUE(boxed[2]->Checked()) << "peers of the new parent are not scanned";
        for (TNimboCheck* other : boxed)
            delete other;
        delete a;
        delete b;
        delete c;
        radios = 0;
    }
}

TEST_F(RadioTest, WithoutParentTheValueIsStoredAndTheRepaintRaises)
{
    auto* lone = new TNimboCheck(form);
    lone->SetName("Lone");
    bool changed = false;
    lone->SetOnChange([&](vcl::TObject*) { changed = true; });
    try {
        lone->SetRadio(true);
        FAIL() << "no exception";
    } catch (const vcl::EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "Control 'Lone' has no parent window");
    }
    EXPECT_TRUE(lone->Radio());
    EXPECT_THROW(lone->SetChecked(true), vcl::EInvalidOperation);
    EXPECT_TRUE(lone->Checked());
    EXPECT_FALSE(changed);
}

} // namespace
