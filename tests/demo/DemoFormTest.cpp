// SPDX-License-Identifier: MIT

#include "demo/Unit1.h"
#include "forms/FormParser.h"
#include "forms/ImageData.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Png.h"
#include "platform/win32/Resources.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Exceptions.h"
#include "vcl/ResourceStream.h"
#include "vcl/TypeInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

using Nimbocheck::TNimboCheck;
using namespace Nimbocheck;

gfx::Bitmap Strip(const std::string& name)
{
    std::ifstream file(std::filesystem::path(NIMBO_SOURCE_DIR) / "demo/skins" / (name + ".bmp"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return gfx::DecodeBmp(bytes);
}

// The glyph a strip gives for a state, with the mark over it when checked:
// out = mark + frame * (255 - markAlpha) / 255 per channel.
gfx::Color GlyphPixel(const gfx::Bitmap& strip, int state, bool checked, int x, int y)
{
    const gfx::Color frame = strip.Pixel(x, state * 13 + y);
    if (!checked)
        return frame & 0x00FFFFFF;
    const gfx::Color mark = strip.Pixel(x, 5 * 13 + y);
    const int a = gfx::AlphaOf(mark);
    const auto channel = [&](int shift) {
        const int m = int((mark >> shift) & 0xFF);
        const int f = int((frame >> shift) & 0xFF);
        return gfx::Color((m + (f * (255 - a) + 127) / 255) & 0xFF) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

class DemoFormTest : public ::testing::Test {
protected:
    DemoFormTest() { app.Application().CreateForm(Form1); }
    ~DemoFormTest() override { Form1 = nullptr; }

    void ShowForm()
    {
        Form1->Show();
        app.Pump();
    }

    // Every pixel of a control's glyph, against the strip, within rounding.
    void ExpectGlyph(TNimboCheck* check, const std::string& stripName, int state, bool checked, int top = 0)
    {
        SCOPED_TRACE(check->Name());
        const gfx::Bitmap strip = Strip(stripName);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                const gfx::Color shown = app.Host().PresentedPixel(check->WindowHandle(), { x, top + y });
                const gfx::Color expected = GlyphPixel(strip, state, checked, x, y);
                for (int shift : { 16, 8, 0 })
                    ASSERT_NEAR(int((shown >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
                        << "pixel " << x << "," << y;
            }
    }

    test::VclTestApp app;
};

// The live value of a published property in the terms of a stored value,
// for comparison with what the stored form says: integers by value, names
// of enumeration values, integer identifiers (clBtnFace) and references
// without regard to case, text as its bytes.
std::string Live(vcl::TObject& object, const vcl::TPropInfo& info, const forms::StoredValue& stored)
{
    using vcl::TTypeKind;
    switch (info.Kind) {
    case TTypeKind::Integer: {
        const std::int64_t value = info.GetOrdinal(object);
        if (stored.Type == forms::ValueType::Ident && info.Idents) {
            if (const auto name = info.Idents->NameOf(value))
                return std::string(*name);
        }
        return std::to_string(value);
    }
    case TTypeKind::Boolean:
        return info.GetOrdinal(object) ? "True" : "False";
    case TTypeKind::Enumeration:
        return std::string(info.Enum->NameOf(int(info.GetOrdinal(object))));
    case TTypeKind::Set: {
        std::string names;
        const auto bits = std::uint64_t(info.GetOrdinal(object));
        for (std::size_t i = 0; i < info.Enum->Names.size() && i < 64; ++i) {
            if (bits & (std::uint64_t(1) << i))
                names += std::string(names.empty() ? "" : ",") + std::string(info.Enum->Names[i]);
        }
        return "[" + names + "]";
    }
    case TTypeKind::String:
        return info.GetString(object);
    case TTypeKind::Component: {
        const vcl::TComponent* target = info.GetComponent(object);
        return target ? target->Name() : "nil";
    }
    default:
        return "(a " + std::to_string(int(info.Kind)) + " property)";
    }
}

// The same stored value written the way Live writes a live one.
std::string Stored(const forms::StoredValue& value)
{
    using forms::ValueType;
    if (value.IsInteger())
        return std::to_string(std::get<std::int64_t>(value.Data));
    switch (value.Type) {
    case ValueType::True:
        return "True";
    case ValueType::False:
        return "False";
    case ValueType::Ident:
    case ValueType::String:
    case ValueType::LString:
        return std::get<std::string>(value.Data);
    case ValueType::Nil:
        return "nil";
    case ValueType::Set: {
        std::string names;
        for (const std::string& name : std::get<std::vector<std::string>>(value.Data))
            names += std::string(names.empty() ? "" : ",") + name;
        return "[" + names + "]";
    }
    default:
        return std::string("(a stored ") + forms::ValueTypeName(value.Type) + ")";
    }
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One stored property against the live object, by its path ("Font.Color")
// through the published tables.
void ExpectStoredProperty(vcl::TComponent& component, const forms::StoredProperty& property)
{
    vcl::TObject* object = &component;
    std::string_view path = property.Name;
    for (std::size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1)) {
        const vcl::TPropInfo* owner = object->ClassInfo().FindProperty(path.substr(0, dot));
        ASSERT_TRUE(owner && owner->GetObject) << "no object property " << path.substr(0, dot);
        object = owner->GetObject(*object);
        ASSERT_NE(object, nullptr);
    }
    if (const vcl::TDefinedProperty* defined = object->ClassInfo().FindDefined(path)) {
        // Binary data such as the skin strips, byte for byte.
        const auto live = defined->WriteBinary(*object);
        ASSERT_TRUE(live);
        const auto& bytes = std::get<std::vector<std::byte>>(property.Value.Data);
        EXPECT_TRUE(std::equal(live->begin(), live->end(), bytes.begin(), bytes.end(),
            [](std::uint8_t a, std::byte b) { return a == std::uint8_t(b); }));
        return;
    }
    const vcl::TPropInfo* info = object->ClassInfo().FindProperty(path);
    ASSERT_NE(info, nullptr) << "not a published property";
    const std::string live = Live(*object, *info, property.Value);
    const std::string expected = Stored(property.Value);
    const bool byName = property.Value.Type == forms::ValueType::Ident || info->Kind == vcl::TTypeKind::Set;
    EXPECT_EQ(byName ? Lower(live) : live, byName ? Lower(expected) : expected);
}

// Every stored property of one component and its children against the live
// objects, but those named in unlike. Returns how many were compared.
int ExpectStoredValues(vcl::TComponent& root, const forms::StoredObject& stored, const std::set<std::string>& unlike)
{
    vcl::TComponent* component = stored.Name == root.Name() ? &root : root.FindComponent(stored.Name);
    EXPECT_NE(component, nullptr) << stored.Name;
    if (!component)
        return 0;
    int compared = 0;
    for (const forms::StoredProperty& property : stored.Properties) {
        const std::string where = stored.Name + "." + property.Name;
        if (unlike.contains(where))
            continue;
        SCOPED_TRACE(where);
        ExpectStoredProperty(*component, property);
        ++compared;
    }
    for (const forms::StoredObject& child : stored.Children)
        compared += ExpectStoredValues(root, child, unlike);
    return compared;
}

TEST_F(DemoFormTest, EveryStoredValueIsTheLiveValueAfterReading)
{
    ASSERT_NE(Form1, nullptr);
    ShowForm();
    const vcl::TResourceStream resource(nullptr, "TFORM1", RT_RCDATA);
    const auto bytes = resource.Data();
    const forms::StoredObject stored
        = forms::ParseForm(std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    // Values the form is meant to replace: its place comes from its Position
    // (centred on the desktop), and the density and text height it was
    // designed at are what the reading scales from.
    const std::set<std::string> unlike { "Form1.Left", "Form1.Top", "Form1.PixelsPerInch", "Form1.TextHeight" };
    const std::function<int(const forms::StoredObject&)> count = [&](const forms::StoredObject& object) {
        int properties = int(object.Properties.size());
        for (const forms::StoredObject& child : object.Children)
            properties += count(child);
        return properties;
    };
    EXPECT_EQ(ExpectStoredValues(*Form1, stored, unlike), count(stored) - int(unlike.size()))
        << "every stored value compared but the four";
    EXPECT_EQ(app.Application().MainForm(), Form1);
}

// Every strip of the embedded form carries its density set after the
// picture, and a reader that knows only the picture (it takes the stated
// byte count and the BMP file, and stops) still gets the 96-dpi strip.
TEST(DemoFormData, AReaderOfThePictureAloneStillGetsThe96DpiStrip)
{
    const vcl::TResourceStream resource(nullptr, "TFORM1", RT_RCDATA);
    const auto bytes = resource.Data();
    const forms::StoredObject stored
        = forms::ParseForm(std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    int strips = 0;
    const std::function<void(const forms::StoredObject&)> visit = [&](const forms::StoredObject& object) {
        for (const forms::StoredProperty& property : object.Properties) {
            if (property.Name != "Images.Data")
                continue;
            SCOPED_TRACE(object.Name);
            ++strips;
            const auto& blob = std::get<std::vector<std::byte>>(property.Value.Data);
            const std::span data(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size());
            // The plain picture path, as a reader that knows no density set.
            ASSERT_GE(data.size(), 4u);
            const std::size_t size = std::size_t(data[0]) | std::size_t(data[1]) << 8 | std::size_t(data[2]) << 16
                | std::size_t(data[3]) << 24;
            ASSERT_LE(size, data.size() - 4);
            EXPECT_EQ(gfx::DecodeBmp(data.subspan(4, size)), Strip(object.Name));
            EXPECT_GT(data.size(), 4 + size) << "no density set follows the picture";
            // The set holds skingen's pictures for the other densities.
            const forms::ImageData parsed = forms::ParseImageData(data);
            std::vector<int> densities;
            for (const forms::DensityPicture& picture : parsed.Densities) {
                densities.push_back(picture.PixelsPerInch);
                const std::string file = object.Name + "-" + std::to_string(picture.PixelsPerInch) + "dpi.png";
                std::ifstream in(std::filesystem::path(NIMBO_SOURCE_DIR) / "demo/skins" / file, std::ios::binary);
                const std::vector<std::uint8_t> png(
                    (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(picture.Png, png) << file;
            }
            EXPECT_EQ(densities, (std::vector { 120, 144, 192, 288 }));
        }
        for (const forms::StoredObject& child : object.Children)
            visit(child);
    };
    visit(stored);
    EXPECT_EQ(strips, 5);
}

TEST_F(DemoFormTest, WhatReadingLeavesBesideTheStoredValues)
{
    // Each control's glyph size comes from its strip, its own or its
    // prototype's, whichever window was made first.
    const std::vector<TNimboCheck*> all { Form1->NimboCheck1, Form1->NimboCheck2, Form1->NimboCheck3,
        Form1->NimboCheck4, Form1->NimboCheck5, Form1->NimboCheck6, Form1->NimboCheck8, Form1->NimboCheck9,
        Form1->NimboCheck10 };
    ShowForm();
    for (TNimboCheck* check : all) {
        ASSERT_NE(check, nullptr);
        SCOPED_TRACE(check->Name());
        EXPECT_EQ(check->ImageWidth(), 13);
        EXPECT_EQ(check->ImageHeight(), 13) << "also for NimboCheck3, whose window was made before its prototype";
        EXPECT_EQ(check->Color(), vcl::clBtnFace) << "its own or its parent's";
    }
    EXPECT_FALSE(Form1->NimboCheck6->ParentColor());
    EXPECT_TRUE(Form1->NimboCheck5->ParentColor());
    for (TNimboCheck* radio : { Form1->NimboCheck8, Form1->NimboCheck9, Form1->NimboCheck10 })
        EXPECT_EQ(radio->Parent(), Form1->GroupBox1) << radio->Name();
    EXPECT_FALSE(Form1->GroupBox1->TabStop());
    EXPECT_EQ(Form1->TextHeight(), 13);
    EXPECT_EQ(Form1->NimboCheck3->State(), stDisabled);
}

TEST_F(DemoFormTest, WindowsMadeWhileReadingAreExactlyThoseThatPainted)
{
    // Reading painted NimboCheck3 (disabled) and the controls with a
    // prototype; the others get their windows when the form is shown.
    EXPECT_TRUE(Form1->NimboCheck3->HandleAllocated());
    EXPECT_TRUE(Form1->NimboCheck2->HandleAllocated());
    EXPECT_TRUE(Form1->NimboCheck9->HandleAllocated());
    EXPECT_TRUE(Form1->GroupBox1->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck1->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck8->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck6->HandleAllocated());
    ShowForm();
    EXPECT_TRUE(Form1->NimboCheck6->HandleAllocated());
}

TEST_F(DemoFormTest, FirstPaintShowsEachControlsFrameAndMark)
{
    ShowForm();
    EXPECT_EQ(Form1->NimboCheck1->State(), stFocused) << "the first tab stop takes the focus on activation";
    ExpectGlyph(Form1->NimboCheck1, "NimboCheck1", stFocused, false);
    ExpectGlyph(Form1->NimboCheck2, "NimboCheck1", stNormal, true);
    ExpectGlyph(Form1->NimboCheck3, "NimboCheck1", stDisabled, false);
    ExpectGlyph(Form1->NimboCheck8, "NimboCheck8", stNormal, true);
    ExpectGlyph(Form1->NimboCheck9, "NimboCheck8", stNormal, false);
    ExpectGlyph(Form1->NimboCheck4, "NimboCheck4", stNormal, false);
    ExpectGlyph(Form1->NimboCheck5, "NimboCheck5", stNormal, false);
    ExpectGlyph(Form1->NimboCheck6, "NimboCheck6", stNormal, false, 3);
}

// The window hands the desktop its icon at every size a desktop asks for at
// 96 dots per inch: at 32 x 32 the program's own 16-colour picture, elsewhere
// the picture the desktop's icon theme installs for that size, pixel for
// pixel, not one scaled.
TEST_F(DemoFormTest, TheWindowOffersItsIconAtTheSizesOfTheDesktop)
{
    ShowForm();
    const backend::NativeId native = app.Host().Native(Form1->WindowHandle());
    const auto info = app.Screen().Window(native);
    ASSERT_TRUE(info);
    std::vector<int> sides;
    for (const gfx::Size size : info->IconSizes) {
        EXPECT_EQ(size.Width, size.Height);
        sides.push_back(size.Width);
    }
    EXPECT_EQ(sides, (std::vector<int> { 16, 22, 24, 32, 48, 64 }));

    const gfx::Bitmap* own = app.Screen().Icon(native, { 32, 32 });
    ASSERT_NE(own, nullptr);
    std::set<gfx::Color> colours;
    for (int y = 0; y < 32; ++y)
        for (const gfx::Color pixel : own->Row(y))
            colours.insert(pixel);
    EXPECT_LE(colours.size(), 17u) << "16 colours and transparent";
    EXPECT_TRUE(colours.contains(0u));

    for (const int side : { 16, 22, 24, 48, 64 }) {
        const std::string name = std::to_string(side) + "x" + std::to_string(side) + ".png";
        SCOPED_TRACE(name);
        std::ifstream file(std::filesystem::path(NIMBO_SOURCE_DIR) / "demo/icons" / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const gfx::Bitmap* shown = app.Screen().Icon(native, { side, side });
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(*shown == gfx::DecodePng(bytes, side));
    }
}

TEST_F(DemoFormTest, ClickOnARadioMovesTheDotWithinTheGroupOnly)
{
    ShowForm();
    app.Host().MoveTo(Form1->NimboCheck9->WindowHandle(), { 5, 5 });
    app.Pump();
    app.Screen().PressButton(1);
    app.Pump();
    app.Screen().ReleaseButton(1);
    app.Pump();
    EXPECT_TRUE(Form1->NimboCheck9->Checked());
    EXPECT_FALSE(Form1->NimboCheck8->Checked());
    EXPECT_FALSE(Form1->NimboCheck10->Checked());
    EXPECT_TRUE(Form1->NimboCheck2->Checked()) << "outside the group box nothing changes";
}

// A form whose stored description is damaged.
class TDamagedForm : public vcl::TForm {
public:
    using TForm::TForm;
};

TEST(DemoFormReading, DamagedDescriptionRaisesAndLeavesNoForm)
{
    static const std::uint8_t damaged[] = { 'T', 'P', 'F', '0', 6, 'T', 'F', 'o', 'r', 'm', '1', 5, 'F', 'o' };
    win32::RegisterResource("#10", "TDAMAGEDFORM", damaged, sizeof damaged);
    test::VclTestApp app;
    TDamagedForm* form = reinterpret_cast<TDamagedForm*>(1);
    try {
        app.Application().CreateForm(form);
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        EXPECT_THAT(error.Message(), ::testing::HasSubstr("byte offset 11"));
    }
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(app.Application().MainForm(), nullptr);
    EXPECT_EQ(app.Application().ComponentCount(), 0);
}

TEST(DemoFormReading, MissingDescriptionRaisesResourceNotFound)
{
    test::VclTestApp app;
    class TUnstoredForm : public vcl::TForm {
    public:
        using TForm::TForm;
    };
    TUnstoredForm* form = nullptr;
    EXPECT_THROW(app.Application().CreateForm(form), vcl::EResNotFound);
    EXPECT_EQ(form, nullptr);
}

} // namespace
