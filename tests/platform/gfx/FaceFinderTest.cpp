// SPDX-License-Identifier: MIT

#include "platform/gfx/FaceStore.h"
#include "platform/gfx/FontLookup.h"
#include "platform/gfx/Text.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gfx::FaceChoice;
using gfx::FaceFinder;
using gfx::FaceStore;

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A store in a folder of the test's own, written by a first run that found
// the dialog face and a fixed-pitch one through the system's fontconfig,
// and a file that is no font.
class FaceFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FaceFinder first(store);
        found = first.Find("MS Sans Serif", false, false);
        first.Find("Courier New", false, false);
        std::ofstream(junk) << "not a font";
    }

    // The store as a later run finds it.
    std::optional<FaceChoice> Stored(const char* name) const
    {
        FaceStore next(store);
        next.Load();
        return next.Find(name, false, false);
    }

    // Opens the face as Font::Open does, noting each file tried.
    std::shared_ptr<const gfx::Font> Open(FaceFinder& finder)
    {
        return finder.Open("MS Sans Serif", false, false, [&](const FaceChoice& choice) {
            tried.push_back(choice.Path);
            return gfx::Font::OpenFile(choice.Path, { "MS Sans Serif", -11 });
        });
    }

    const test_support::TemporaryFolder temporary { "nimbo-finder" };
    const fs::path store = temporary.Path() / "faces";
    const std::string junk = (temporary.Path() / "junk.ttf").string();
    FaceChoice found;
    std::vector<std::string> tried;
};

// A store can name a file that is no longer a font while the stamp of what
// it watches still holds. The face is then found again, and the store is
// written anew without what it held before.
TEST_F(FaceFinderTest, AStoredFaceThatCannotBeLoadedIsFoundAgainAndStoredAnew)
{
    ASSERT_EQ(Stored("MS Sans Serif"), found);
    ASSERT_TRUE(Stored("Courier New"));
    // The face's record names the file that is no font; the paths the stamp
    // watches stay as they are, so the store still holds.
    std::string text = Contents(store);
    const std::string record = "\tMS Sans Serif\t" + found.Path + '\t';
    const std::size_t at = text.find(record);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, record.size(), "\tMS Sans Serif\t" + junk + '\t');
    std::ofstream(store, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(FaceFinder(store).Find("MS Sans Serif", false, false).Path, junk);

    FaceFinder finder(store);
    const auto font = Open(finder);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FilePath(), found.Path);
    EXPECT_EQ(tried, (std::vector<std::string> { junk, found.Path }));
    EXPECT_EQ(finder.Find("MS Sans Serif", false, false), found);
    EXPECT_EQ(Stored("MS Sans Serif"), found);
    EXPECT_FALSE(Stored("Courier New")) << "the faces of a store that was wrong once are found again";
}

// When fontconfig gives the very face that could not be loaded, nothing
// else is left to try: the error stands, and no store keeps the face.
TEST_F(FaceFinderTest, AFaceThatFontconfigGivesAgainKeepsItsError)
{
    FaceFinder finder(store);
    EXPECT_THROW(finder.Open("MS Sans Serif", false, false,
                     [&](const FaceChoice& choice) -> int {
                         tried.push_back(choice.Path);
                         throw gfx::Error("cannot load font file \"" + choice.Path + "\"");
                     }),
        gfx::Error);
    EXPECT_EQ(tried, (std::vector<std::string> { found.Path }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(store)));
}

} // namespace
