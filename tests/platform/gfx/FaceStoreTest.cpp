// SPDX-License-Identifier: MIT

#include "platform/gfx/FaceStore.h"

#include "tests/support/Child.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using gfx::FaceChoice;
using gfx::FaceStore;
using gfx::FaceStoreContent;
using test_support::ScopedEnvironment;

// These tests check a cache that carries fontconfig's answers from one run of the program to the
// next, first as text and then as a file. The text tests send one sample content through
// FormatFaceStore and ParseFaceStore, then damage the text or the content and expect a refusal.
// The file tests play successive runs with separate FaceStore objects on one path: one loads and
// remembers a face, a later one loads and looks it up, so the answer has to travel through the
// file. What the answer depended on, environment and watched paths, is stored beside the faces,
// which is why the tests hold LANG at a known value. Reads and writes that might wait for ever on
// a FIFO run in a child.
FaceStoreContent SampleContent()
{
    FaceStoreContent content;
    // A variable with a value, one that is not set and one set to nothing. The last two have to
    // stay apart in the text, because the comparison after parsing tells nullopt from an empty
    // string.
    content.Stamp.Environment = { { "LANG", "de_DE.UTF-8" }, { "FONTCONFIG_FILE", std::nullopt }, { "EMPTY", "" } };
    // The numbers test the limits of the text form: 1675203848000000001 would lose its last digit
    // in a double, and -5 needs a sign. The second path has a space in it, which must not end a
    // field.
    content.Stamp.Paths = { { "/etc/fonts/fonts.conf", true, 1675203848000000001, -5, 2940, 676 },
        { "/home/a b/.config/fontconfig", false, 0, 0, 0, 0 } };
    // The order of the two faces matters to the tests below: they cut and replace at the first
    // match in the text, and they damage Faces[0] and Faces[1] by position.
    content.Faces
        = { { "MS Sans Serif", false, false, { "/usr/share/fonts/Sans.ttf", 0, "Liberation Sans", false, false } },
              { "Times New Roman", true, true, { "/usr/share/fonts/Serif.ttc", 3, "Liberation Serif", true, true } } };
    return content;
}

// Copies the bytes through stream buffer iterators, which skip no white space, so the result can
// be written back as the same store. A file that cannot be opened gives an empty string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SampleText()
{
    // The result is dereferenced unchecked, so the sample has to stay a content that
    // FormatFaceStore accepts.
    return *gfx::FormatFaceStore(SampleContent());
}

TEST(FaceStoreText, EveryKindOfRecordComesBackAsItWas)
{
    const auto text = gfx::FormatFaceStore(SampleContent());
    // ASSERT rather than EXPECT, because the next line dereferences the text.
    ASSERT_TRUE(text);
    EXPECT_EQ(gfx::ParseFaceStore(*text), SampleContent());
    // A content without stamp or faces still has a text form that reads back, unlike the empty
    // text refused in the next test.
    EXPECT_EQ(gfx::ParseFaceStore(*gfx::FormatFaceStore({})), FaceStoreContent {});
}

// A store is read only whole and as written; anything else is no store.
TEST(FaceStoreText, AnythingButAWholeStoreIsRefused)
{
    const std::string whole = SampleText();
    // Changes the first match only, in a copy, so that each case differs from the whole store in
    // one place. The check names a text that the sample no longer holds before replace throws for
    // a position past the end.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Several cases are whole in every other respect. Cutting at the first "face" record leaves
    // nothing but complete lines, so just the closing "end" line is lacking. "WindowsLineBreaks"
    // alters the first line break alone, and one is enough for a refusal.
    const struct {
        const char* name;
        // A std::string rather than a character pointer, so that a case can hold a zero byte. The
        // length 6 given with "=de\0DE" keeps the two letters after the zero, which would
        // otherwise end the text.
        std::string text;
    } cases[] = {
        { "Empty", "" },
        { "NoFinalLineBreak", whole.substr(0, whole.size() - 1) },
        { "CutShortBeforeTheEnd", whole.substr(0, whole.find("face\t")) },
        { "CutInALine", whole.substr(0, whole.find("Liberation Serif")) },
        { "MoreAfterTheEnd", whole + "face\t0\t0\t0\t0\t0\tX\t/x.ttf\tX\n" },
        { "AnotherVersion", replaced("nimbocheck-faces\t1", "nimbocheck-faces\t2") },
        { "AnotherHeader", replaced("nimbocheck-faces", "fontconfig-faces") },
        { "UnknownRecord", replaced("env\tLANG", "var\tLANG") },
        { "ValueWithoutItsMark", replaced("=de_DE.UTF-8", "de_DE.UTF-8") },
        { "NumberWithALetter", replaced("\t2940\t", "\t29x0\t") },
        { "EmptyNumber", replaced("\t2940\t", "\t\t") },
        { "NegativeSize", replaced("\t2940\t", "\t-2940\t") },
        { "NumberTooLarge", replaced("\t2940\t", "\t99999999999999999999999\t") },
        { "FlagThatIsNoFlag", replaced("path\t1", "path\t2") },
        { "NegativeFaceIndex", replaced("\t3\t", "\t-3\t") },
        { "RelativeFacePath", replaced("/usr/share/fonts/Sans.ttf", "Sans.ttf") },
        { "RelativeWatchedPath", replaced("/etc/fonts/fonts.conf", "fonts.conf") },
        { "FieldMissing", replaced("\tLiberation Sans\n", "\n") },
        { "FieldTooMany", replaced("\tLiberation Sans\n", "\tLiberation Sans\tBold\n") },
        { "WindowsLineBreaks", replaced("\n", "\r\n") },
        { "ZeroByteInAValue", replaced("=de_DE", std::string("=de\0DE", 6)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gfx::ParseFaceStore(c.text));
    }
}

TEST(FaceStoreText, ValuesThatCouldNotBeReadBackAreNotWritten)
{
    // A tab separates fields and a line break ends a record, so a value holding either would come
    // back as other fields or records. The refusal therefore belongs to writing. The family is
    // given the length 16, which is 10 letters, the zero byte and 5 letters.
    const std::vector<std::function<void(FaceStoreContent&)>> damage {
        [](FaceStoreContent& c) { c.Faces[0].Name = "MS\tSans"; },
        [](FaceStoreContent& c) { c.Faces[1].Choice.Path = "/fonts/a\nb.ttf"; },
        [](FaceStoreContent& c) { c.Faces[1].Choice.Family = std::string("Liberation\0Serif", 16); },
        [](FaceStoreContent& c) { c.Stamp.Environment[0].Value = "a\nb"; },
        [](FaceStoreContent& c) { c.Stamp.Paths[1].Path = "/home/a\tb"; },
    };
    for (std::size_t i = 0; i < damage.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh sample for each round, so that one damaged value at a time is what causes the
        // refusal.
        FaceStoreContent content = SampleContent();
        damage[i](content);
        EXPECT_FALSE(gfx::FormatFaceStore(content));
    }
}

TEST(FaceStoreFile, TheUsersCacheFolderHoldsTheStore)
{
    // An absolute XDG_CACHE_HOME wins. When it is unset, empty or relative, .cache below HOME
    // takes its place, and when HOME is no absolute path either, the answer is an empty path
    // rather than one relative to the working folder.
    const struct {
        const char* cache; // nullptr: not set
        const char* home;
        const char* expected;
    } cases[] = {
        { "/var/cache/u", "/home/u", "/var/cache/u/nimbocheck/faces" },
        { nullptr, "/home/u", "/home/u/.cache/nimbocheck/faces" },
        { "", "/home/u", "/home/u/.cache/nimbocheck/faces" },
        { "relative/cache", "/home/u", "/home/u/.cache/nimbocheck/faces" },
        { nullptr, "relative/home", "" },
        { nullptr, nullptr, "" },
    };
    for (const auto& c : cases) {
        // The null pointers are replaced here, since a std::string must not be built from one.
        SCOPED_TRACE(std::string(c.cache ? c.cache : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // Both objects need names: an unnamed one would be destroyed at the end of its own
        // statement, before DefaultFile looks at the environment.
        const ScopedEnvironment cache("XDG_CACHE_HOME", c.cache);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(FaceStore::DefaultFile(), fs::path(c.expected));
    }
}

// A folder of its own for each test, holding what a font configuration
// watches: a configuration file, a font folder with one face file in it, and
// the place of a user configuration that does not exist (yet). All of it
// was last changed long ago, so that any change now shows in its times.
class FaceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder / "fonts");
        // The unnamed stream is closed at the end of the statement, so the bytes are on their way
        // to the file before its time is set below. A stream still open could write later and move
        // the time again.
        std::ofstream(folder / "fonts.conf") << "<fontconfig/>\n";
        std::ofstream(folder / "fonts" / "a.ttf") << "face";
        const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        // The times are set once all files exist, because creating a.ttf changes the time of the
        // folder around it.
        for (const fs::path& path : { folder / "fonts.conf", folder / "fonts" / "a.ttf", folder / "fonts" })
            fs::last_write_time(path, longAgo);
        // The two folders above the file are not created here, so the first store written has to
        // make them.
        file = folder / "cache" / "nimbocheck" / "faces";
        // The face file is not in this list, yet the test of changes expects its replacement to be
        // noticed. Rewriting a.ttf leaves its folder's time alone, so the path in the choice has
        // to be watched as well.
        watched = { (folder / "fonts.conf").string(), (folder / "fonts").string(), (folder / "user.conf").string() };
        choice = { (folder / "fonts" / "a.ttf").string(), 0, "A Sans", false, false };
    }
    // The store as the next run finds it.
    std::optional<FaceChoice> FoundByTheNextRun(const char* name = "MS Sans Serif") const
    {
        // A new object knows nothing that another one remembered, so a face found here came out of
        // the file.
        FaceStore next(file);
        next.Load();
        return next.Find(name, false, false);
    }

    // Plays a whole run that had to ask fontconfig: it loads whatever stands at the path and then
    // remembers one face. The store object ends with the method, which leaves the file as the one
    // thing passed on.
    void RememberTheFace() const
    {
        FaceStore store(file);
        store.Load();
        store.Remember("MS Sans Serif", false, false, choice, watched);
    }

    // Must be declared before folder, which is initialised from it; members are initialised in the
    // order of their declaration.
    const test_support::TemporaryFolder temporary { "nimbo-faces" };
    const fs::path folder = temporary.Path();
    fs::path file;
    std::vector<std::string> watched;
    FaceChoice choice;
};

TEST_F(FaceStoreTest, TheNextRunFindsTheFaceWhileNothingChanged)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    // No file exists yet, and loading it must simply give no faces.
    EXPECT_FALSE(FoundByTheNextRun());
    RememberTheFace();
    EXPECT_EQ(FoundByTheNextRun(), choice);
    EXPECT_FALSE(FoundByTheNextRun("Tahoma"));
    // Another face joins the one stored before.
    FaceStore store(file);
    store.Load();
    const FaceChoice bold { choice.Path, 0, "A Sans", false, false };
    store.Remember("MS Sans Serif", true, false, bold, watched);
    FaceStore next(file);
    next.Load();
    EXPECT_EQ(next.Find("MS Sans Serif", false, false), choice);
    EXPECT_EQ(next.Find("MS Sans Serif", true, false), bold);
    // The two flags are part of the key: a name stored with (false, false) and (true, false) is
    // still unknown with (false, true).
    EXPECT_FALSE(next.Find("MS Sans Serif", false, true));
}

// Whatever fontconfig's answer depended on, once changed, makes the next run
// ask fontconfig again.
TEST_F(FaceStoreTest, AnyChangeToWhatTheAnswerDependedOnForgetsTheFaces)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    // The changes show in different ways: new contents, a new entry in the fonts folder, a watched
    // path that begins to exist, or a variable with another value while all files stay as they
    // were.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "ConfigurationRewritten",
            [&] { std::ofstream(folder / "fonts.conf") << "<fontconfig><dir/></fontconfig>\n"; } },
        { "FontAdded", [&] { std::ofstream(folder / "fonts" / "b.ttf") << "face"; } },
        { "FaceFileReplaced", [&] { std::ofstream(folder / "fonts" / "a.ttf") << "another face"; } },
        { "UserConfigurationCreated", [&] { std::ofstream(folder / "user.conf") << "<fontconfig/>\n"; } },
        { "LanguageChanged", [&] { setenv("LANG", "de_DE.UTF-8", 1); } },
        { "ConfigurationChosenByTheEnvironment", [&] { setenv("FONTCONFIG_FILE", "/etc/other.conf", 1); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the variable unset, so that the case which sets it begins with a
        // stamp that recorded it as unset.
        const ScopedEnvironment configuration("FONTCONFIG_FILE", nullptr);
        // These lines take back what an earlier round did. Removing a path that does not exist is
        // no error, so the first round passes through them too.
        fs::remove(file);
        fs::remove(folder / "fonts" / "b.ttf");
        fs::remove(folder / "user.conf");
        setenv("LANG", "C.UTF-8", 1);
        RememberTheFace();
        // Shows that the store was good before the change; without this, a store that was never
        // written would pass the check below.
        ASSERT_EQ(FoundByTheNextRun(), choice);
        c.change();
        EXPECT_FALSE(FoundByTheNextRun());
    }
}

// The store is a cache: whatever is found in its place holds no faces and
// stops nothing, and the next face found replaces it with a good store.
TEST_F(FaceStoreTest, ADamagedStoreHoldsNoFacesAndIsReplaced)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    // Keeps the bytes of a good store as raw material for the cases. Writing it also creates the
    // folders that the plain streams below need.
    const std::string good = [&] {
        RememberTheFace();
        return Contents(file);
    }();
    const struct {
        const char* name;
        // In "Garbage" the literal is split after \x7f because the E that follows would be read as
        // another hexadecimal digit. In "TooLargeToBeOurs" the final four characters, "end\n", are
        // cut off and written again after a face whose family is 2 << 20 = 2097152 characters
        // long.
        std::string bytes;
    } cases[] = {
        { "Garbage",
            "\x7f"
            "ELF\x01\x02\x00\x00garbage" },
        { "CutShort", good.substr(0, good.size() / 2) },
        // Whole and valid, but larger than any store we write.
        { "TooLargeToBeOurs",
            good.substr(0, good.size() - 4) + "face\t0\t0\t0\t0\t0\tTahoma\t/x.ttf\t" + std::string(2 << 20, 'x')
                + "\nend\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_FALSE(FoundByTheNextRun());
        RememberTheFace();
        EXPECT_EQ(FoundByTheNextRun(), choice);
    }
}

// The store is read without waiting for anything and without following a
// link: a FIFO in its place would hold up the start before the window
// appears, and a link can lead anywhere. Whatever is found there holds no
// faces.
TEST_F(FaceStoreTest, AStoreThatIsNoPlainFileIsPassedOverWithoutWaiting)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    RememberTheFace();
    // The good store moves aside and serves as the target of a link: were the link followed, the
    // face would be found and the case would fail.
    fs::rename(file, folder / "good-store");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        // The lambdas return nothing because ASSERT_EQ needs a void function. A failed one leaves
        // the lambda, not the test.
        std::function<void()> place;
    } cases[] = {
        { "Fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); } },
        { "LinkToAFifo", [&] { fs::create_symlink(folder / "pipe", file); } },
        { "LinkToAGoodStore", [&] { fs::create_symlink(folder / "good-store", file); } },
        { "Folder", [&] { fs::create_directory(file); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not what it leads to, so the pipe and the good store last
        // through the rounds.
        fs::remove(file);
        c.place();
        // Opening a FIFO for reading normally waits until someone opens it for writing, which
        // nobody does here. In a child, such a wait becomes a failed check instead of a test
        // program that hangs.
        EXPECT_EQ(test_support::AnswerFromAChild([&] { return !FoundByTheNextRun(); }), true)
            << "the store was read, or reading it never returned";
    }
}

// The store is only a cache: it never writes through a link, nor into a FIFO
// or a device in its place. It puts a store of its own where it found one of
// those, and whatever a link led to stays as it was.
TEST_F(FaceStoreTest, WhatStandsInTheStoresPlaceIsReplacedAndWhatALinkLedToIsKept)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    // Needed before the first store is written, because each case puts something into this folder
    // first.
    fs::create_directories(file.parent_path());
    const std::string notes = "the user's notes\n";
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::function<void()> place;
    } cases[] = {
        { "LinkToAUsersFile", [&] { fs::create_symlink(folder / "notes", file); } },
        { "LinkToNothing", [&] { fs::create_symlink(folder / "absent", file); } },
        { "LinkToADevice", [&] { fs::create_symlink("/dev/null", file); } },
        { "LinkToAFifo", [&] { fs::create_symlink(folder / "pipe", file); } },
        { "Fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        // Written anew in each round, so that harm done in one case is not blamed on the next.
        std::ofstream(folder / "notes", std::ios::trunc) << notes;
        c.place();
        // Opening a FIFO for writing can wait for a reader, hence the child. What it does to the
        // files remains after it ends, and the checks below look at that.
        EXPECT_EQ(test_support::AnswerFromAChild([&] {
            RememberTheFace();
            return true;
        }),
            true)
            << "writing the store never returned";
        // symlink_status looks at the entry itself. With a plain status, a link still leading to
        // the notes would count as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(FoundByTheNextRun(), choice);
        EXPECT_EQ(Contents(folder / "notes"), notes);
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "absent")));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
        // The folder must hold one entry, the store; a second would be something left over from
        // writing it.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
            << "a temporary file stayed behind";
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FaceStoreTest, AStoreThatCannotBeWrittenIsNoError)
{
    const ScopedEnvironment language("LANG", "C.UTF-8");
    std::ofstream(folder / "plain") << "a file, not a folder";
    const struct {
        const char* name;
        // The first path runs through a plain file, so its folders cannot be made. The second is
        // itself a folder, which a store must neither replace nor take for a file.
        fs::path file;
    } cases[] = {
        { "FolderIsAFile", folder / "plain" / "nimbocheck" / "faces" },
        { "StoreIsAFolder", folder / "taken" },
    };
    fs::create_directory(folder / "taken");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaceStore store(c.file);
        store.Load();
        EXPECT_NO_THROW(store.Remember("MS Sans Serif", false, false, choice, watched));
        // The run that found the face still has it.
        EXPECT_EQ(store.Find("MS Sans Serif", false, false), choice);
        FaceStore next(c.file);
        next.Load();
        // Nothing could be written, so the next run has to ask again, and loading from such a path
        // passes quietly.
        EXPECT_FALSE(next.Find("MS Sans Serif", false, false));
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
}

} // namespace
