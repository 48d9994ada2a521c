// SPDX-License-Identifier: MIT

#include "vcl/Reader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/TextFormReader.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/CustomControl.h"
#include "vcl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/TypeInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Turns form descriptions written as text into the binary format, reads them into a live form and
// checks the outcome: property values, the order of setter calls, error messages and scaling by
// text height. The recording control reports each setter call through this pointer, along with
// whether it was being read at the time. The fixture connects the pointer to its own vector and
// registers the control's class, which must happen before a form naming that class is read.
std::vector<std::string>* gTrace = nullptr;

// A control whose setters record what they were given and whether the
// control was being read at that moment.
class TRecordingControl : public vcl::TCustomControl {
public:
    explicit TRecordingControl(vcl::TComponent* owner)
        : TCustomControl(owner)
    {
    }

    // Builds the class description once, on the first call, and returns the same object from then
    // on. It is chained to the parent class, so inherited properties such as Left are found as
    // well.
    static const vcl::TClassInfo& StaticClassInfo()
    {
        static const vcl::TClassInfo info = [] {
            using C = TRecordingControl;
            // The function passed here creates an instance for a given owner, which lets a control
            // be made from a class known only by its stored name.
            vcl::TClassInfo i("TRecordingControl", &vcl::TCustomControl::StaticClassInfo(),
                [](vcl::TComponent* owner) { return new C(owner); });
            i.Add(vcl::prop::String<C>(
                "Caption", [](const C& c) { return c.FCaption; },
                [](C& c, const std::string& v) {
                    c.FCaption = v;
                    c.Note("Caption=" + v);
                }));
            i.Add(vcl::prop::Component<C>(
                "Buddy", [](const C& c) { return c.FBuddy; },
                [](C& c, vcl::TComponent* v) {
                    c.FBuddy = v;
                    // A null reference is legal and is noted as nil, since there is no name to ask
                    // for.
                    c.Note("Buddy=" + (v ? v->Name() : std::string("nil")));
                }));
            // Makes a property declared by an ancestor available in this class; Publish refuses a
            // name that nobody declared.
            i.Publish({ "TabOrder" });
            return i;
        }();
        return info;
    }
    // Virtual, so code holding only a base pointer still gets this class's properties.
    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // Position and size all end here, so a stored Left by itself leaves one Bounds entry in the
    // trace.
    void SetBounds(int left, int top, int width, int height) override
    {
        vcl::TCustomControl::SetBounds(left, top, width, height);
        Note("Bounds");
    }

    std::string FCaption;
    vcl::TComponent* FBuddy = nullptr;

protected:
    void Loaded() override
    {
        TCustomControl::Loaded();
        Note("Loaded");
    }

private:
    // Samples the reading state at the moment of the call. An entry without the suffix therefore
    // happened outside the reading phase.
    void Note(const std::string& what)
    {
        if (gTrace)
            gTrace->push_back(Name() + ":" + what + (IsReading() ? " (reading)" : ""));
    }
};

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTrace = &trace;
        // Runs again before each test of the fixture, so registering the same class repeatedly has
        // to be harmless.
        vcl::RegisterClass(TRecordingControl::StaticClassInfo());
    }
    void TearDown() override { gTrace = nullptr; }

    // Takes the text through the binary form, so a test can be written legibly and still exercise
    // the binary reader. The result goes into the existing form instead of a new one.
    void Read(const std::string& text)
    {
        const forms::StoredObject stored = forms::ReadTextForm(text);
        const std::vector<std::byte> binary = forms::WriteBinaryForm(stored);
        // The writer yields std::byte and the reader wants std::uint8_t. The span only views the
        // bytes, so binary has to live until the call returns.
        vcl::ReadComponentFromBinary(
            *form, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
    }

    std::vector<std::string> trace;
    test::VclTestApp app;
    vcl::TForm* form = new vcl::TForm(&app.Application(), 0);
};

TEST_F(ReaderTest, ValuesInStoredOrderWhileReadingReferencesAfterwardsThenLoaded)
{
    Read("object Form1: TForm\n"
         "  Caption = 'Reader'\n"
         "  object First: TRecordingControl\n"
         "    Caption = 'one'\n"
         "    Buddy = Second\n"
         "    Left = 5\n"
         "  end\n"
         "  object Second: TRecordingControl\n"
         "    Caption = 'two'\n"
         "  end\n"
         "end\n");
    // Buddy is stored before Left, yet it is set after Second's caption, because it names a
    // control that did not exist when First was read. It comes without the reading mark, and
    // Loaded follows only when all references are set.
    EXPECT_EQ(trace,
        (std::vector<std::string> { "First:Caption=one (reading)", "First:Bounds (reading)",
            "Second:Caption=two (reading)", "First:Buddy=Second", "First:Loaded", "Second:Loaded" }));
    ASSERT_EQ(form->ControlCount(), 2);
    EXPECT_EQ(form->Controls(0)->Name(), "First");
    EXPECT_EQ(form->Controls(0)->Parent(), form);
    EXPECT_EQ(form->Caption(), "Reader");
    // Both states must be over once the read returns, or later changes would be treated as part of
    // loading.
    EXPECT_FALSE(form->IsReading());
    EXPECT_FALSE(form->IsLoading());
}

TEST_F(ReaderTest, DamagedAndUnknownInputNamesWhatAndWhere)
{
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases {
        { "unknown class", "object F: TForm\n  object X: TNoSuchThing\n  end\nend\n", "Class TNoSuchThing not found" },
        { "unknown property", "object F: TForm\n  NoSuch = 1\nend\n",
            "Error reading F.NoSuch: Property NoSuch does not exist" },
        { "wrong value type", "object F: TForm\n  Caption = 5\nend\n",
            "Error reading F.Caption: Invalid property value" },
        { "unknown enumeration value", "object F: TForm\n  BorderStyle = bsNothing\nend\n",
            "Error reading F.BorderStyle: Invalid property value" },
        { "reference to nobody", "object F: TForm\n  object A: TRecordingControl\n    Buddy = Nobody\n  end\nend\n",
            "Error reading A.Buddy: Invalid property value" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own form, so what a failed read leaves behind cannot affect the next
        // one.
        vcl::TForm* target = new vcl::TForm(&app.Application(), 0);
        // Kept outside the try block: the text itself is well formed in each case, and the error
        // is expected only when the components are read.
        const forms::StoredObject stored = forms::ReadTextForm(c.text);
        const std::vector<std::byte> binary = forms::WriteBinaryForm(stored);
        try {
            vcl::ReadComponentFromBinary(*target,
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
            // Unlike FAIL, this does not leave the function, so the form is still deleted and the
            // remaining cases run.
            ADD_FAILURE() << "no exception";
        } catch (const vcl::EFilerError& error) {
            // Compares only part of the message, so any further text around it is accepted.
            EXPECT_THAT(error.Message(), ::testing::HasSubstr(c.message));
        }
        delete target;
    }
}

TEST_F(ReaderTest, DamagedBinaryNamesTheOffset)
{
    // After the signature come strings led by their length: 5 for TForm, 1 for F. The last one
    // promises 4 characters but only 3 follow, so the data ends in the middle of a property name.
    const std::uint8_t truncated[] = { 'T', 'P', 'F', '0', 5, 'T', 'F', 'o', 'r', 'm', 1, 'F', 4, 'L', 'e', 'f' };
    try {
        vcl::ReadComponentFromBinary(*form, truncated);
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        EXPECT_THAT(error.Message(), ::testing::HasSubstr("offset"));
    }
}

TEST_F(ReaderTest, ScalingByTextHeightScalesChildrenAndClientSize)
{
    // A stored text height of 26 against this system's 13 for the font: everything halves.
    Read("object Form1: TForm\n"
         "  ClientHeight = 200\n"
         "  ClientWidth = 300\n"
         "  Font.Height = -11\n"
         "  Font.Name = 'MS Sans Serif'\n"
         "  TextHeight = 26\n"
         "  object First: TRecordingControl\n"
         "    Left = 40\n"
         "    Top = 20\n"
         "    Width = 100\n"
         "    Height = 30\n"
         "  end\n"
         "end\n");
    // The numbers below hold only for this height: 13 / 26 gives a factor of one half, so Left
    // goes from 40 to 20 and Width from 100 to 50.
    ASSERT_EQ(form->ActualTextHeight(), 13);
    const vcl::TControl* first = form->Controls(0);
    EXPECT_EQ(first->Left(), 20);
    EXPECT_EQ(first->Top(), 10);
    EXPECT_EQ(first->Width(), 50);
    EXPECT_EQ(first->Height(), 15);
    // The client size is stored ahead of TextHeight, so the factor is not yet known when it is
    // read; 300 by 200 must still end as 150 by 100.
    EXPECT_EQ(form->ClientWidth(), 150);
    EXPECT_EQ(form->ClientHeight(), 100);
}

TEST_F(ReaderTest, MatchingTextHeightLeavesTheLayoutAlone)
{
    Read("object Form1: TForm\n"
         "  ClientHeight = 161\n"
         "  ClientWidth = 305\n"
         "  TextHeight = 13\n"
         "  object First: TRecordingControl\n"
         "    Left = 24\n"
         "    Width = 81\n"
         "  end\n"
         "end\n");
    // Equal heights, 13 and 13, mean a factor of 1. The odd lengths 81, 305 and 161 would show up
    // any stray scaling and rounding.
    EXPECT_EQ(form->Controls(0)->Left(), 24);
    EXPECT_EQ(form->Controls(0)->Width(), 81);
    EXPECT_EQ(form->ClientWidth(), 305);
    EXPECT_EQ(form->ClientHeight(), 161);
}

} // namespace
