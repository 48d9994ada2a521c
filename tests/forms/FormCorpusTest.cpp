// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"
#include "forms/FormParser.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Real forms from public projects, kept with the tests.
const std::filesystem::path kCorpus = std::filesystem::path(NIMBO_SOURCE_DIR) / "tests/data/forms";
// EveryFileIsCovered skips the file by this exact name, and the last test opens it by the same
// name, so a rename on disk has to be made here too.
constexpr const char* kDamagedFile = "binary-dfm_res16_CORRUPT_cr-bytes-turned-lf.dfm";
// Offset 159 in the damaged file, the lowest offset a rejection may report.
constexpr std::size_t kFirstDamagedByte = 0x9F;

// Binary mode keeps CR LF pairs as they are on every platform; the byte comparisons and the search
// for line ends below depend on that. A file that cannot be opened fails the test without stopping
// it, and the caller goes on with an empty vector.
std::vector<std::byte> ReadFile(const std::string& name)
{
    std::ifstream file(kCorpus / name, std::ios::binary);
    EXPECT_TRUE(file) << "cannot open " << (kCorpus / name);
    const std::vector<char> bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    const auto* first = reinterpret_cast<const std::byte*>(bytes.data());
    return { first, first + bytes.size() };
}

std::string AsText(const std::vector<std::byte>& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The object itself counts as one, so a form without children gives 1 and the numbers in kFiles
// include the root.
std::size_t CountComponents(const forms::StoredObject& object)
{
    std::size_t count = 1;
    for (const forms::StoredObject& child : object.Children)
        count += CountComponents(child);
    return count;
}

// Searches depth first, the object before its children, and returns the first match, so of two
// components with one name the earlier wins. The pointer leads into the given tree and is good
// only while that tree lives unchanged.
const forms::StoredObject* FindComponent(const forms::StoredObject& object, const std::string& name)
{
    if (object.Name == name)
        return &object;
    for (const forms::StoredObject& child : object.Children) {
        if (const forms::StoredObject* found = FindComponent(child, name))
            return found;
    }
    return nullptr;
}

// A missing component and a missing property both give nullptr. The property is compared by its
// whole stored name, so "Picture.Data" is one name and not a path to follow. The result points
// into root.
const forms::StoredValue* FindProperty(
    const forms::StoredObject& root, const std::string& component, const std::string& property)
{
    const forms::StoredObject* object = FindComponent(root, component);
    if (!object)
        return nullptr;
    for (const forms::StoredProperty& stored : object->Properties) {
        if (stored.Name == property)
            return &stored.Value;
    }
    return nullptr;
}

// A wide string of ASCII characters only reads back from text as an 8-bit
// one: the one distinction of the corpus that the text form cannot carry.
void NarrowAsciiWideStrings(forms::StoredValue& value);

// Calls the value overload declared above, which comes back here for the items of a collection, so
// nested collections are covered too.
void NarrowAsciiWideStrings(std::vector<forms::StoredProperty>& properties)
{
    for (forms::StoredProperty& property : properties)
        NarrowAsciiWideStrings(property.Value);
}

void NarrowAsciiWideStrings(forms::StoredValue& value)
{
    if (auto* units = std::get_if<std::u16string>(&value.Data)) {
        // An empty string passes this test as well and turns into an empty 8-bit one. A single
        // unit of 0x80 or more keeps the whole string wide. The new text is built before the
        // assignment replaces the string that units points to, so units must not be used after it.
        if (std::all_of(units->begin(), units->end(), [](char16_t unit) { return unit < 0x80; }))
            value = forms::StoredValue::Text(std::string(units->begin(), units->end()));
    } else if (auto* items = std::get_if<std::vector<forms::StoredValue>>(&value.Data)) {
        for (forms::StoredValue& item : *items)
            NarrowAsciiWideStrings(item);
    } else if (auto* collection = std::get_if<std::vector<forms::StoredItem>>(&value.Data)) {
        for (forms::StoredItem& item : *collection)
            NarrowAsciiWideStrings(item.Properties);
    }
}

void NarrowAsciiWideStrings(forms::StoredObject& object)
{
    NarrowAsciiWideStrings(object.Properties);
    for (forms::StoredObject& child : object.Children)
        NarrowAsciiWideStrings(child);
}

struct CorpusFile {
    const char* name;
    const char* rootName;
    const char* rootClass;
    bool rootInherited;
    std::size_t components;
};

// Each .dfm or .lfm file in the corpus folder needs a row, except the damaged one. The row's name
// also sets the test name, and its prefix decides whether the file takes part in the exact
// comparison with Delphi's text.
const CorpusFile kFiles[] = {
    { "binary-dfm_res16_collection_extended_binary-blob_crlf-strings.dfm", "Main", "TMain", false, 64 },
    { "binary-dfm_res16_inherited-children_tpicture-ticon_set.dfm", "AboutDialog", "TAboutDialog", true, 7 },
    { "binary-dfm_res16_wstring_string-lists_component-refs.dfm", "Form1", "TForm1", false, 17 },
    { "text-dfm_collection-items_long-string-concat_crlf-codes.dfm", "ImageCollectionDataModule",
        "TImageCollectionDataModule", false, 4 },
    { "text-dfm_icon-data_collections-with-refs_floats.dfm", "frmMain", "TfrmMain", false, 16 },
    { "text-dfm_inherited_childpos-with-space_forward-ref.dfm", "ReplaceForm", "TReplaceForm", true, 12 },
    { "text-dfm_inline-frames.dfm", "SVGViewerForm", "TSVGViewerForm", false, 23 },
    { "text-dfm_nested-collections_split-list-items_quote-as-39.dfm", "FoldingDemoForm", "TFoldingDemoForm", false,
        65 },
    { "text-dfm_tbitmap-glyph-4bpp.dfm", "O32frmCollEditor", "TO32frmCollEditor", false, 7 },
    { "text-dfm_tpicture-tbitmap_collections_string-lists.dfm", "fmEditorOptionsDialog", "TfmEditorOptionsDialog",
        false, 115 },
    { "text-dfm_unicode-char-codes.dfm", "SynOmniSynSetup", "TSynOmniSynSetup", false, 100 },
    { "text-dfm_utf8-bom_designsize-list_empty-collection.dfm", "VisibilityForm", "TVisibilityForm", false, 3 },
    { "text-lfm_inherited_childpos-no-space.lfm", "ReplaceForm", "TReplaceForm", true, 12 },
    { "text-lfm_inline-synedit_nested-collections.lfm", "FormIniEditor", "TFormIniEditor", false, 17 },
    { "text-lfm_raw-utf8-strings.lfm", "fmFind", "TfmFind", false, 31 },
    { "text-lfm_tbitmap-glyph-32bpp.lfm", "fmAbout", "TfmAbout", false, 6 },
    { "text-lfm_tpicture-png-with-size.lfm", "Form1", "TForm1", false, 3 },
};

// Comparing two sets catches both mistakes: a file on disk that no row names, and a row whose file
// is gone. The scan does not enter subfolders.
TEST(FormCorpus, EveryFileIsCovered)
{
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if ((extension == ".dfm" || extension == ".lfm") && name != kDamagedFile)
            present.insert(name);
    }
    std::set<std::string> covered;
    for (const CorpusFile& file : kFiles)
        covered.insert(file.name);
    EXPECT_EQ(present, covered);
}

class CorpusForm : public ::testing::TestWithParam<CorpusFile> { };

// ParseForm gets the raw bytes with no hint of their encoding, so the same checks serve text and
// binary files.
TEST_P(CorpusForm, ParsesToItsTree)
{
    const CorpusFile& c = GetParam();
    const forms::StoredObject root = forms::ParseForm(ReadFile(c.name));
    EXPECT_EQ(root.Name, c.rootName);
    EXPECT_EQ(root.ClassName, c.rootClass);
    EXPECT_EQ(root.IsInherited, c.rootInherited);
    EXPECT_EQ(CountComponents(root), c.components);
}

TEST_P(CorpusForm, SurvivesTheTripThroughTheOtherEncoding)
{
    const CorpusFile& c = GetParam();
    const std::vector<std::byte> bytes = ReadFile(c.name);
    // The comparison in this branch is with the writer's own first output and not with the file,
    // so a file laid out differently can still pass.
    if (forms::DetectFormEncoding(bytes) == forms::FormEncoding::Text) {
        // Text to binary to text: the second text equals the first one written.
        const std::string first = forms::WriteTextForm(forms::ReadTextForm(AsText(bytes)));
        const std::vector<std::byte> binary = forms::WriteBinaryForm(forms::ReadTextForm(first));
        EXPECT_EQ(forms::WriteTextForm(forms::ReadBinaryForm(binary)), first);
        return;
    }
    // Equal bytes need equal settings: the Delphi numbering of value types and the resource name
    // found in this very file.
    const forms::BinaryWriteOptions asFile { forms::ValueNumbering::Delphi,
        forms::LocateBinaryForm(bytes).ResourceName };
    forms::StoredObject stored = forms::ReadBinaryForm(bytes);
    // The model keeps every type as stored, so writing it gives the file back.
    EXPECT_EQ(forms::WriteBinaryForm(stored, asFile), bytes);
    // Through text, the same bytes, but for what text cannot tell apart.
    const forms::StoredObject throughText = forms::ReadTextForm(forms::WriteTextForm(stored));
    // Narrowing has to wait until here. Done earlier, it would change the strings that the byte
    // comparison and the text above are made from.
    NarrowAsciiWideStrings(stored);
    EXPECT_EQ(throughText, stored);
    // The file is read again because stored has been narrowed by now. With an ASCII wide string in
    // the file the two trees differ and the byte comparison is skipped, as text could not carry
    // that type.
    if (throughText == forms::ReadBinaryForm(bytes)) {
        EXPECT_EQ(forms::WriteBinaryForm(throughText, asFile), bytes);
    }
}

// GoogleTest wants unique names of letters, digits and underscores, so
// "text-lfm_raw-utf8-strings.lfm" becomes text_lfm_raw_utf8_strings_lfm. The cast matters because
// isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Files, CorpusForm, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// Delphi's own text files come out of our writer exactly as Delphi wrote
// them, but for the byte order mark and the line ends.
TEST(FormCorpus, DelphiTextIsWrittenBackAsDelphiWroteIt)
{
    for (const CorpusFile& file : kFiles) {
        const std::string name = file.name;
        if (!name.starts_with("text-dfm"))
            continue;
        SCOPED_TRACE(name);
        std::string original = AsText(ReadFile(name));
        if (original.starts_with("\xEF\xBB\xBF"))
            original.erase(0, 3);
        // One CR LF pair anywhere decides for the whole file, so a file that mixes line ends could
        // not match.
        const bool crlf = original.find("\r\n") != std::string::npos;
        EXPECT_EQ(forms::WriteTextForm(forms::ReadTextForm(original), { crlf ? "\r\n" : "\n" }), original);
    }
}

TEST(FormCorpus, KnownValuesArriveWithTheirTypes)
{
    const forms::StoredObject about
        = forms::ParseForm(ReadFile("binary-dfm_res16_inherited-children_tpicture-ticon_set.dfm"));
    const forms::StoredObject refs
        = forms::ParseForm(ReadFile("binary-dfm_res16_wstring_string-lists_component-refs.dfm"));
    const forms::StoredObject main
        = forms::ParseForm(ReadFile("binary-dfm_res16_collection_extended_binary-blob_crlf-strings.dfm"));
    const forms::StoredObject unicode = forms::ParseForm(ReadFile("text-dfm_unicode-char-codes.dfm"));
    const forms::StoredObject bom
        = forms::ParseForm(ReadFile("text-dfm_utf8-bom_designsize-list_empty-collection.dfm"));

    const forms::StoredValue* icon = FindProperty(about, "ProgramIcon", "Picture.Data");
    ASSERT_NE(icon, nullptr);
    const auto& iconBytes = std::get<std::vector<std::byte>>(icon->Data);
    EXPECT_EQ(iconBytes.size(), 772u);
    // A length byte of 5 and the five letters of TIcon make the six bytes. The hex escape ends by
    // itself, since T is no hex digit.
    EXPECT_EQ(AsText({ iconBytes.begin(), iconBytes.begin() + 6 }), "\x05TIcon");
    ASSERT_NE(FindComponent(about, "Panel1"), nullptr);
    EXPECT_TRUE(FindComponent(about, "Panel1")->IsInherited);
    const forms::StoredValue* style = FindProperty(about, "ProductName", "Font.Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(*style, forms::StoredValue::SetOf({ "fsBold", "fsItalic" }));

    const forms::StoredValue* engine = FindProperty(refs, "PythonGUIInputOutput1", "Output");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(*engine, forms::StoredValue::Identifier("Memo2"));
    // Becomes true when a list in a direct child of the root has an empty wide item. Such an item
    // has no character that would show its type, so the type itself must have been kept.
    bool emptyWideItem = false;
    for (const forms::StoredObject& child : refs.Children) {
        for (const forms::StoredProperty& property : child.Properties) {
            if (const auto* items = std::get_if<std::vector<forms::StoredValue>>(&property.Value.Data)) {
                for (const forms::StoredValue& item : *items)
                    emptyWideItem = emptyWideItem || item == forms::StoredValue::WideText(u"");
            }
        }
    }
    EXPECT_TRUE(emptyWideItem);

    const forms::StoredValue* maxValue = FindProperty(main, "Table1CustNo", "MaxValue");
    ASSERT_NE(maxValue, nullptr);
    EXPECT_EQ(maxValue->Type, forms::ValueType::Extended);
    EXPECT_EQ(std::get<forms::Extended80>(maxValue->Data).ToDouble(), 9999.0);

    const forms::StoredValue* designSize = FindProperty(bom, "VisibilityForm", "DesignSize");
    ASSERT_NE(designSize, nullptr);
    EXPECT_EQ(*designSize,
        forms::StoredValue::ListOf({ forms::StoredValue::Integer(1046), forms::StoredValue::Integer(641) }));
    bool wideCaption = false;
    for (const forms::StoredObject& child : unicode.Children) {
        // Only the root's grandchildren are searched. Each is passed as its own root, so
        // FindComponent matches at once and the caption found is its own.
        for (const forms::StoredObject& grandChild : child.Children) {
            const forms::StoredValue* caption = FindProperty(grandChild, grandChild.Name, "Caption");
            wideCaption = wideCaption || (caption && *caption == forms::StoredValue::WideText(u"(*\u2026*)"));
        }
    }
    EXPECT_TRUE(wideCaption);
}

TEST(FormCorpus, DamagedFileIsRejectedAtItsFirstBadByte)
{
    const std::vector<std::byte> bytes = ReadFile(kDamagedFile);
    try {
        forms::ParseForm(bytes);
        FAIL() << "the damaged file was accepted";
    } catch (const forms::FormError& error) {
        ASSERT_TRUE(error.Offset().has_value()) << error.what();
        // The offset may lie past the first damaged byte, since a changed byte can still read as
        // valid data and the error show only later. The accepted range runs from 159 to the last
        // byte of the file.
        EXPECT_GE(*error.Offset(), kFirstDamagedByte) << error.what();
        EXPECT_LT(*error.Offset(), bytes.size()) << error.what();
        EXPECT_NE(std::string(error.what()).find("property name"), std::string::npos) << error.what();
    }
}

} // namespace
