// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"
#include "vcl/Exceptions.h"
#include "vcl/Reader.h"
#include "vcl/TypeInfo.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace test;
using Nimbocheck::TNimboCheck;

// A form that offers stored descriptions one handler of each shape the
// control's events have, and notes every call with its sender.
class THandlerForm : public vcl::TForm {
public:
    explicit THandlerForm(vcl::TComponent* owner)
        : TForm(owner, 0)
    {
    }

    // Resolves the handler names used in the table and in stored descriptions. An unknown name
    // gives an empty TMethod. The handlers keep a pointer to this form, so they must not be called
    // after it is destroyed.
    vcl::TMethod MethodAddress(std::string_view name) override
    {
        if (name == "CheckNotify")
            return vcl::TNotifyEvent([this](vcl::TObject* sender) { Calls.push_back("CheckNotify " + Who(sender)); });
        if (name == "CheckMouseMove")
            return vcl::TMouseMoveEvent([this](vcl::TObject* sender, vcl::TShiftState, int x, int y) {
                Calls.push_back("CheckMouseMove " + Who(sender) + " " + std::to_string(x) + "," + std::to_string(y));
            });
        return {};
    }

    // Kept in the order of the calls; a test that works in phases clears it in between.
    std::vector<std::string> Calls;

private:
    static std::string Who(vcl::TObject* sender)
    {
        // A sender that is null or not a component ends up as a question mark.
        const auto* component = dynamic_cast<vcl::TComponent*>(sender);
        return component ? component->Name() : "?";
    }
};

// The value a row gives its property, in the terms a stored description uses.
struct Number {
    // Booleans are written in the table as 0 or 1.
    std::int64_t value;
};
struct Named { // an enumeration's value, or an integer by its identifier (clRed)
    std::string name;
};
struct Elements { // a set
    std::vector<std::string> names;
};
struct Text {
    std::string value;
};
struct Reference { // another component of the form
    std::string name;
};
struct Handler { // a method of the form
    std::string name;
};
struct Object { // an object to assign, made anew for each use
    // A function instead of an object, because one row is used twice: once for the object to
    // assign and once for the object to compare with. It also keeps rows copyable, which the
    // initializer list of the table needs and a unique_ptr would prevent.
    std::function<std::unique_ptr<vcl::TPersistent>()> make;
};
using Value = std::variant<Number, Named, Elements, Text, Reference, Handler, Object>;

// The name must match the published one exactly, because the description is looked up by it. The
// kind of value must suit the property too: Write uses std::get, which throws on the wrong
// alternative.
struct Row {
    const char* name;
    Value value;
};

// Turns a row's value into the integer that ordinal setters take. A number passes through, a name
// is looked up, and a set becomes a bit mask. A value that fits none of these is a mistake in the
// table and throws std::logic_error.
std::int64_t OrdinalOf(const vcl::TPropInfo& info, const Value& value)
{
    if (const auto* number = std::get_if<Number>(&value))
        return number->value;
    if (const auto* named = std::get_if<Named>(&value)) {
        // The enumeration's names are tried first, then the identifiers of an integer property. A
        // property with neither gives an empty result, which throws below like an unknown name.
        const std::optional<std::int64_t> found = info.Enum
            ? std::optional<std::int64_t>(info.Enum->ValueOf(named->name))
            : (info.Idents ? info.Idents->ValueOf(named->name) : std::nullopt);
        if (!found)
            throw std::logic_error(named->name + " names no value of " + info.Name);
        return *found;
    }
    if (const auto* elements = std::get_if<Elements>(&value)) {
        // Each element sets the bit of its ordinal: ordinals 0 and 3 give 1 | 8 = 9. An unknown
        // element name makes value() throw.
        std::uint64_t bits = 0;
        for (const std::string& name : elements->names)
            bits |= std::uint64_t(1) << unsigned(info.Enum->ValueOf(name).value());
        return std::int64_t(bits);
    }
    throw std::logic_error("no ordinal value for " + info.Name);
}

// The generic write: the property's own setter, given the row's value.
// False when the property has no setter of its kind.
bool Write(const vcl::TPropInfo& info, vcl::TObject& target, const Value& value, THandlerForm& form)
{
    switch (info.Kind) {
    case vcl::TTypeKind::Integer:
    case vcl::TTypeKind::Boolean:
    case vcl::TTypeKind::Enumeration:
    case vcl::TTypeKind::Set:
        // A property without a setter is answered with false, which the round-trip test reports as
        // a failure.
        if (!info.SetOrdinal)
            return false;
        info.SetOrdinal(target, OrdinalOf(info, value));
        return true;
    case vcl::TTypeKind::String:
        if (!info.SetString)
            return false;
        info.SetString(target, std::get<Text>(value).value);
        return true;
    // The table has no form for a floating-point value, so such a property counts as not written.
    case vcl::TTypeKind::Float:
        return false;
    case vcl::TTypeKind::Component:
        if (!info.SetComponent)
            return false;
        // Looked up by name on the form that holds the control, the way a stored reference names
        // its target.
        info.SetComponent(target, form.FindComponent(std::get<Reference>(value).name));
        return true;
    case vcl::TTypeKind::Method:
        // Needs both a setter and its consent, since SetMethod returns false for a handler of
        // another shape.
        return info.SetMethod && info.SetMethod(target, form.MethodAddress(std::get<Handler>(value).name));
    case vcl::TTypeKind::Class: {
        if (!info.SetObject)
            return false;
        // Destroyed when this case ends, so whatever the control shows later has to be its own
        // copy of the content.
        const std::unique_ptr<vcl::TPersistent> source = std::get<Object>(value).make();
        info.SetObject(target, source.get());
        return true;
    }
    }
    return false;
}

// Where two objects' values of a property differ, or "" when they agree.
// References compare by name, so that objects of different forms compare.
std::string Difference(const vcl::TPropInfo& info, vcl::TObject& a, vcl::TObject& b, const std::string& path = "");

// Compares two objects part by part and returns the first difference, with a path such as
// Font.Color. It and Difference call each other, so nested objects are followed to any depth. The
// class names come first, because the descriptions of one object are then used to read both.
std::string ObjectDifference(vcl::TPersistent& a, vcl::TPersistent& b, const std::string& path)
{
    if (a.ClassName() != b.ClassName())
        return path + ": " + a.ClassName() + " against " + b.ClassName();
    for (const vcl::TPropInfo* sub : a.ClassInfo().AllProperties()) {
        if (std::string d = Difference(*sub, a, b, path + "." + sub->Name); !d.empty())
            return d;
    }
    // Covers data kept outside the published properties and compared as whole byte sequences;
    // entries that have no binary form are passed over.
    for (const vcl::TDefinedProperty* defined : a.ClassInfo().AllDefined()) {
        if (defined->WriteBinary && defined->WriteBinary(a) != defined->WriteBinary(b))
            return path + "." + defined->Name + " differs";
    }
    return "";
}

std::string Difference(const vcl::TPropInfo& info, vcl::TObject& a, vcl::TObject& b, const std::string& path)
{
    // Callers at the top level give no path, so the property's own name starts it; nested calls
    // bring the full path along.
    const std::string where = path.empty() ? info.Name : path;
    switch (info.Kind) {
    case vcl::TTypeKind::Integer:
    case vcl::TTypeKind::Boolean:
    case vcl::TTypeKind::Enumeration:
    case vcl::TTypeKind::Set:
        if (info.GetOrdinal(a) != info.GetOrdinal(b))
            return where + ": " + std::to_string(info.GetOrdinal(a)) + " against " + std::to_string(info.GetOrdinal(b));
        return "";
    case vcl::TTypeKind::String:
        return info.GetString(a) == info.GetString(b)
            ? ""
            : where + ": '" + info.GetString(a) + "' against '" + info.GetString(b) + "'";
    case vcl::TTypeKind::Float:
        return info.GetFloat(a) == info.GetFloat(b) ? "" : where + " differs";
    case vcl::TTypeKind::Component: {
        const vcl::TComponent* x = info.GetComponent(a);
        const vcl::TComponent* y = info.GetComponent(b);
        // A missing reference counts as the name nil, so two empty references agree.
        const std::string nx = x ? x->Name() : "nil";
        const std::string ny = y ? y->Name() : "nil";
        return nx == ny ? "" : where + ": " + nx + " against " + ny;
    }
    case vcl::TTypeKind::Method:
        // Function objects can't be compared for equality, so only the handler type is. Two
        // different handlers of one type pass as equal, which is why the round-trip test also
        // calls them and checks what they note.
        return info.GetMethod(a).index() == info.GetMethod(b).index() ? "" : where + ": handlers of different types";
    case vcl::TTypeKind::Class:
        return ObjectDifference(*info.GetObject(a), *info.GetObject(b), where);
    }
    return where + ": unknown kind";
}

// Calls the handler that a control's event holds, with the control as sender.
void Invoke(const vcl::TPropInfo& info, TNimboCheck& control)
{
    // The mouse move is sent with 3 and 4, the coordinates that ExpectedCall spells out, so the
    // two have to change together.
    const vcl::TMethod method = info.GetMethod(control);
    if (const auto* notify = std::get_if<vcl::TNotifyEvent>(&method))
        (*notify)(&control);
    else if (const auto* move = std::get_if<vcl::TMouseMoveEvent>(&method))
        (*move)(&control, {}, 3, 4);
    else
        ADD_FAILURE() << info.Name << " holds no handler the table expects";
}

// Builds the line that THandlerForm notes for the call. The sender is always C here, because the
// one row that renames the control holds no handler.
std::string ExpectedCall(const Handler& handler)
{
    return handler.name == "CheckMouseMove" ? "CheckMouseMove C 3,4" : handler.name + " C";
}

// Goes the opposite way to OrdinalOf, into the form that stored descriptions use: booleans as
// such, enumerations and sets by name, and integers by identifier where one exists for the value.
forms::StoredValue OrdinalToStored(const vcl::TPropInfo& info, std::int64_t v)
{
    switch (info.Kind) {
    case vcl::TTypeKind::Boolean:
        return forms::StoredValue::Boolean(v != 0);
    case vcl::TTypeKind::Enumeration:
        return forms::StoredValue::Identifier(std::string(info.Enum->NameOf(int(v))));
    case vcl::TTypeKind::Set: {
        std::vector<std::string> names;
        // Goes through the bits in ascending order, so a value of 9 gives the names of elements 0
        // and 3.
        for (int bit = 0; bit < int(info.Enum->Names.size()); ++bit) {
            if (std::uint64_t(v) & (std::uint64_t(1) << unsigned(bit)))
                names.emplace_back(info.Enum->NameOf(bit));
        }
        return forms::StoredValue::SetOf(std::move(names));
    }
    default:
        // A value without an identifier falls through to the plain number below, so a colour such
        // as clRed is stored by name and an unnamed one by value.
        if (info.Idents) {
            if (auto name = info.Idents->NameOf(v))
                return forms::StoredValue::Identifier(std::string(*name));
        }
        return forms::StoredValue::Integer(v);
    }
}

// What a stored description holds for the property of the control: its
// value, or for an object, the parts of it that differ from those of a
// fresh control. A handler is stored by the name the row gives it.
void Store(const vcl::TPropInfo& info, vcl::TObject& control, vcl::TObject& fresh, const Row& row,
    const std::string& path, std::vector<forms::StoredProperty>& out)
{
    switch (info.Kind) {
    case vcl::TTypeKind::Integer:
    case vcl::TTypeKind::Boolean:
    case vcl::TTypeKind::Enumeration:
    case vcl::TTypeKind::Set:
        out.push_back({ path, OrdinalToStored(info, info.GetOrdinal(control)) });
        return;
    case vcl::TTypeKind::String:
        out.push_back({ path, forms::StoredValue::Text(info.GetString(control)) });
        return;
    case vcl::TTypeKind::Float:
        return;
    case vcl::TTypeKind::Component: {
        // An empty reference is stored as an explicit nil instead of being left out.
        const vcl::TComponent* target = info.GetComponent(control);
        out.push_back({ path, target ? forms::StoredValue::Identifier(target->Name()) : forms::StoredValue::Nil() });
        return;
    }
    case vcl::TTypeKind::Method:
        out.push_back({ path, forms::StoredValue::Identifier(std::get<Handler>(row.value).name) });
        return;
    case vcl::TTypeKind::Class: {
        vcl::TPersistent& object = *info.GetObject(control);
        vcl::TPersistent& initial = *info.GetObject(fresh);
        for (const vcl::TPropInfo* sub : object.ClassInfo().AllProperties()) {
            // What is left out here has to hold the same value in the control that later reads the
            // description, which is why a fresh control is the measure.
            if (Difference(*sub, object, initial).empty())
                continue;
            // The path grows with each level, from Font to Font.Height. The row goes along
            // unchanged, as it is consulted for handler names alone.
            Store(*sub, object, initial, row, path + "." + sub->Name, out);
        }
        for (const vcl::TDefinedProperty* defined : object.ClassInfo().AllDefined()) {
            const auto bytes = defined->WriteBinary(object);
            // Having no bytes means there is nothing to store, and bytes equal to the initial ones
            // are left out like equal properties.
            if (bytes && bytes != defined->WriteBinary(initial)) {
                // The description holds std::byte, to which std::uint8_t does not convert by
                // itself, so the bytes are converted one at a time.
                std::vector<std::byte> data(bytes->size());
                std::transform(bytes->begin(), bytes->end(), data.begin(), [](std::uint8_t b) { return std::byte(b); });
                out.push_back({ path + "." + defined->Name, forms::StoredValue::Bytes(std::move(data)) });
            }
        }
        return;
    }
    }
}

// Sets parts of different kinds, so the nested storing meets a string, a negative integer, a
// colour that has an identifier, and a set.
std::unique_ptr<vcl::TPersistent> AFont()
{
    auto font = std::make_unique<vcl::TFont>();
    font->SetName("Courier New");
    font->SetHeight(-15);
    font->SetColor(vcl::clRed);
    font->SetStyle(vcl::TFontStyles { vcl::TFontStyle::fsBold });
    return font;
}

std::unique_ptr<vcl::TPersistent> AStrip()
{
    auto strip = std::make_unique<vcl::TBitmap>();
    // A fresh control has an empty strip, so this one differs from it; the mask in the last
    // argument also sets it apart from the strip the other tests draw with.
    LoadStrip(*strip, MakeStrip(13, 13, 255, 0, 0x00202020));
    return strip;
}

// Changes two of the limits and leaves the others as they were, so the description holds two
// parts, Constraints.MaxWidth and Constraints.MinHeight.
std::unique_ptr<vcl::TPersistent> SomeConstraints()
{
    auto constraints = std::make_unique<vcl::TSizeConstraints>();
    constraints->SetMaxWidth(200);
    constraints->SetMinHeight(5);
    return constraints;
}

// Shared by the event rows except OnMouseMove, whose handler has a shape of its own.
const Handler kNotify { "CheckNotify" };

// Every published property of the control, in its published order, with a
// value that differs from the one a fresh control has.
const std::vector<Row>& Table()
{
    // A newly published property needs a row at the same place, or the order test fails. The rows
    // are built at the first call, which comes from a running test, so kNotify is initialised by
    // then.
    static const std::vector<Row> rows {
        { "Name", Text { "Renamed" } },
        { "Tag", Number { 42 } },
        { "Left", Number { 17 } },
        { "Top", Number { 23 } },
        { "Width", Number { 90 } },
        { "Height", Number { 20 } },
        { "Cursor", Named { "crHandPoint" } },
        { "Hint", Text { "a hint" } },
        { "HelpType", Named { "htKeyword" } },
        { "HelpKeyword", Text { "keyword" } },
        { "HelpContext", Number { 7 } },
        { "Images", Object { AStrip } },
        { "Enabled", Number { 0 } },
        { "Checked", Number { 1 } },
        { "Radio", Number { 1 } },
        { "Visible", Number { 0 } },
        { "Caption", Text { "A caption" } },
        { "Font", Object { AFont } },
        { "OnClick", kNotify },
        { "OnMouseEnter", kNotify },
        { "OnMouseLeave", kNotify },
        { "OnMouseDown", kNotify },
        { "OnMouseUp", kNotify },
        { "OnKeyDown", kNotify },
        { "OnKeyUp", kNotify },
        { "OnStopShadow", kNotify },
        { "OnChange", kNotify },
        { "Prototype", Reference { "P" } },
        { "Align", Named { "alTop" } },
        { "Anchors", Elements { { "akLeft", "akBottom" } } },
        { "AutoSize", Number { 1 } },
        { "BiDiMode", Named { "bdRightToLeft" } },
        { "Color", Named { "clRed" } },
        { "Constraints", Object { SomeConstraints } },
        { "UseDockManager", Number { 1 } },
        { "DockSite", Number { 1 } },
        { "DragCursor", Named { "crHandPoint" } },
        { "DragKind", Named { "dkDock" } },
        { "DragMode", Named { "dmAutomatic" } },
        { "ParentBiDiMode", Number { 0 } },
        { "ParentColor", Number { 0 } },
        { "ParentFont", Number { 0 } },
        { "ParentShowHint", Number { 0 } },
        { "PopupMenu", Reference { "P" } },
        { "ShowHint", Number { 1 } },
        { "TabOrder", Number { 0 } },
        { "TabStop", Number { 1 } },
        { "OnCanResize", kNotify },
        { "OnConstrainedResize", kNotify },
        { "OnContextPopup", kNotify },
        { "OnDockDrop", kNotify },
        { "OnDockOver", kNotify },
        { "OnDblClick", kNotify },
        { "OnDragDrop", kNotify },
        { "OnDragOver", kNotify },
        { "OnEndDock", kNotify },
        { "OnEndDrag", kNotify },
        { "OnEnter", kNotify },
        { "OnExit", kNotify },
        { "OnGetSiteInfo", kNotify },
        { "OnMouseMove", Handler { "CheckMouseMove" } },
        { "OnResize", kNotify },
        { "OnStartDock", kNotify },
        { "OnStartDrag", kNotify },
        { "OnUnDock", kNotify },
    };
    return rows;
}

// Gives each test an application of its own and builds the same form in two ways, by code and from
// a stored description. In both, P is the first component and C the second, so CheckOf works on
// either. The application owns the forms, so one that a test doesn't delete itself goes with its
// owner.
class PropertiesTest : public ::testing::Test {
protected:
    // A form with two check controls, P and C, made by code.
    THandlerForm* MakeForm()
    {
        auto* made = new THandlerForm(&app.Application());
        made->SetBounds(0, 0, 300, 200);
        // The order fixes the indices: P becomes component 0 and C component 1. P has to be there
        // because the reference rows name it.
        for (const char* name : { "P", "C" }) {
            auto* check = new TNimboCheck(made);
            check->SetName(name);
            check->SetParent(made);
        }
        return made;
    }

    // A stored form of the same shape, C holding the given values.
    static forms::StoredObject Describe(const std::string& name, std::vector<forms::StoredProperty> properties)
    {
        forms::StoredObject root { "TForm", "Form1", false, false, std::nullopt, {}, {} };
        root.Children.push_back({ "TNimboCheck", "P", false, false, std::nullopt, {}, {} });
        // The name is a parameter because one row renames the control, and the description must
        // then carry the new name.
        root.Children.push_back({ "TNimboCheck", name, false, false, std::nullopt, std::move(properties), {} });
        return root;
    }

    THandlerForm* Read(const forms::StoredObject& stored)
    {
        auto* read = new THandlerForm(&app.Application());
        vcl::TReader reader(*read);
        // If reading raises, the form isn't returned to the test but still belongs to the
        // application.
        reader.ReadRoot(stored);
        return read;
    }

    // The cast is unchecked, so the form has to hold its second check control at index 1.
    static TNimboCheck& CheckOf(vcl::TComponent& form) { return *static_cast<TNimboCheck*>(form.Components(1)); }

    VclTestApp app;
};

TEST_F(PropertiesTest, TheTableCoversEveryPublishedPropertyInOrder)
{
    std::vector<std::string> published;
    for (const vcl::TPropInfo* p : TNimboCheck::StaticClassInfo().AllProperties())
        published.push_back(p->Name);
    std::vector<std::string> rows;
    for (const Row& row : Table())
        rows.push_back(row.name);
    // Comparing the whole lists catches a missing row, a surplus one and two that changed places.
    EXPECT_EQ(rows, published);
}

// Each property is written through its description alone, read back the
// same way, then stored, carried through the binary and the text encoding,
// and read into a new form, where it reads as it was written.
TEST_F(PropertiesTest, EveryPropertyReadsWritesAndRoundTripsThroughBothEncodings)
{
    // Supplies the initial values for all the rows, so nothing in the loop may change it.
    TNimboCheck fresh(nullptr);
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        const vcl::TPropInfo* info = TNimboCheck::StaticClassInfo().FindProperty(row.name);
        ASSERT_NE(info, nullptr);
        // A new form for each row, so that one property's value can't disturb the next; Align, for
        // instance, would move the control.
        THandlerForm* form = MakeForm();
        TNimboCheck& check = CheckOf(*form);

        if (!Write(*info, check, row.value, *form)) {
            ADD_FAILURE() << "no generic write reaches the property";
            delete form;
            continue;
        }
        // A row that repeated the initial value would pass the round trip even if nothing had been
        // written or stored.
        EXPECT_NE(Difference(*info, check, fresh), "") << "the value written is the initial one";
        if (const auto* handler = std::get_if<Handler>(&row.value)) {
            // The comparison above sees only the handler's type, so the handler is called to show
            // that it is the right one.
            Invoke(*info, check);
            EXPECT_THAT(form->Calls, ::testing::ElementsAre(ExpectedCall(*handler)));
        } else if (const auto* object = std::get_if<Object>(&row.value)) {
            // Compares the control's object with a second one from the same row, since the one
            // that was assigned is already gone.
            const std::unique_ptr<vcl::TPersistent> expected = object->make();
            EXPECT_EQ(ObjectDifference(*info->GetObject(check), *expected, row.name), "");
        }

        std::vector<forms::StoredProperty> properties;
        // The name belongs to the object itself in a stored form, so it goes in through Describe
        // and not as a property.
        if (std::string(row.name) != "Name")
            Store(*info, check, fresh, row, row.name, properties);
        const forms::StoredObject stored = Describe(check.Name(), properties);

        const std::vector<std::byte> binary = forms::WriteBinaryForm(stored);
        const forms::StoredObject fromBinary = forms::ReadBinaryForm(binary);
        // Comparing the descriptions first separates the causes: a difference here lies in the
        // encoding, one found after Read lies in the reading.
        EXPECT_EQ(fromBinary, stored) << "binary";
        const std::string text = forms::WriteTextForm(stored);
        const forms::StoredObject fromText = forms::ReadTextForm(text);
        EXPECT_EQ(fromText, stored) << "text:\n" << text;

        for (const forms::StoredObject* decoded : { &fromBinary, &fromText }) {
            SCOPED_TRACE(decoded == &fromBinary ? "read from binary" : "read from text");
            THandlerForm* read = nullptr;
            try {
                read = Read(*decoded);
            } catch (const vcl::Exception& error) {
                ADD_FAILURE() << error.Message();
                // Goes on with the next encoding, so a failure in the binary form doesn't hide the
                // result of the text form.
                continue;
            }
            TNimboCheck& again = CheckOf(*read);
            EXPECT_EQ(Difference(*info, again, check), "");
            if (const auto* handler = std::get_if<Handler>(&row.value)) {
                // Called on the new control, so the note must appear in the list of the form just
                // read and not in that of the first form.
                Invoke(*info, again);
                EXPECT_THAT(read->Calls, ::testing::ElementsAre(ExpectedCall(*handler)));
            }
            delete read;
        }
        delete form;
    }
}

// Handlers named by a stored description are the ones the control calls.
TEST_F(PropertiesTest, StoredHandlersAreCalledByTheControl)
{
    // The bounds are part of the description so that the point 3,4 used below lies inside the
    // control.
    THandlerForm* read = Read(Describe("C",
        { { "Left", forms::StoredValue::Integer(20) }, { "Top", forms::StoredValue::Integer(30) },
            { "Width", forms::StoredValue::Integer(81) }, { "Height", forms::StoredValue::Integer(13) },
            { "OnMouseMove", forms::StoredValue::Identifier("CheckMouseMove") },
            { "OnDblClick", forms::StoredValue::Identifier("CheckNotify") } }));
    // The control needs a visible window before simulated mouse input can reach it.
    read->Show();
    app.Pump();
    TNimboCheck& check = CheckOf(*read);
    app.Host().MoveTo(check.Handle(), { 3, 4 });
    app.Pump();
    // The handler gets coordinates relative to the control, the same 3,4 that the pointer was
    // moved to.
    EXPECT_THAT(read->Calls, ::testing::ElementsAre("CheckMouseMove C 3,4"));
    read->Calls.clear();
    // Two clicks on the same point, with no messages handled in between, make up the double click.
    app.Screen().Click(app.Host().ScreenPoint(check.Handle(), { 3, 4 }));
    app.Screen().Click(app.Host().ScreenPoint(check.Handle(), { 3, 4 }));
    app.Pump();
    // Asks only that the note is present, because the clicks may add mouse moves to the list.
    EXPECT_THAT(read->Calls, ::testing::Contains("CheckNotify C"));
}

// A handler of another shape than the event's, and an object of another
// class than the property's, are refused with the library's errors.
TEST_F(PropertiesTest, ValuesOfTheWrongTypeAreRefused)
{
    try {
        Read(Describe("C", { { "OnMouseMove", forms::StoredValue::Identifier("CheckNotify") } }));
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        // The message names the component, the property and the handler, so the place in a stored
        // form can be found from it.
        EXPECT_EQ(error.Message(),
            "Error reading C.OnMouseMove: Invalid property value: method 'CheckNotify' is of another type than the "
            "event");
    }
    THandlerForm* form = MakeForm();
    TNimboCheck& check = CheckOf(*form);
    const vcl::TPropInfo* onClick = TNimboCheck::StaticClassInfo().FindProperty("OnClick");
    // Called directly, the setter reports the wrong shape through its return value, while reading
    // the same mistake from a description raises an exception.
    EXPECT_FALSE(onClick->SetMethod(check, form->MethodAddress("CheckMouseMove")));
    EXPECT_EQ(onClick->GetMethod(check).index(), 0u) << "nothing changed";
    const vcl::TPropInfo* font = TNimboCheck::StaticClassInfo().FindProperty("Font");
    const vcl::TPropInfo* images = TNimboCheck::StaticClassInfo().FindProperty("Images");
    vcl::TBitmap bitmap;
    vcl::TFont aFont;
    try {
        font->SetObject(check, &bitmap);
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& error) {
        // Names both the class offered and the class expected; the text for a null font differs,
        // as the test of SetFont shows.
        EXPECT_EQ(error.Message(), "Cannot assign a TBitmap to a TFont");
    }
    EXPECT_THROW(images->SetObject(check, &aFont), vcl::EConvertError);
    // The generic setter refuses null for the font just as SetFont does.
    EXPECT_THROW(font->SetObject(check, nullptr), vcl::EConvertError);
}

} // namespace
