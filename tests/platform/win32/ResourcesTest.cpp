// SPDX-License-Identifier: MIT

#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The three contents differ in length as well as in bytes, so a mix-up between resources would
// show.
const std::uint8_t kFormBytes[] = { 'T', 'P', 'F', '0', 0x06 };
const std::uint8_t kSkinBytes[] = { 0x42, 0x4D };
const std::uint8_t kNumberedBytes[] = { 7 };

// Three resources of this test's own: a named RCDATA, a named type and a
// numbered one. The table is the program's, so the names are unusual.
class ResourcesTest : public ::testing::Test {
protected:
    // Runs once for the suite, before its first test. The arrays have static storage, so their
    // bytes stay valid for the whole run.
    static void SetUpTestSuite()
    {
        win32::RegisterResource("#10", "TRESTESTFORM", kFormBytes, sizeof kFormBytes);
        win32::RegisterResource("RESTESTSKIN", "Strip1", kSkinBytes, sizeof kSkinBytes);
        win32::RegisterResource("#10", "#4711", kNumberedBytes, sizeof kNumberedBytes);
    }

    // Follows the usual chain of load, lock and size. The string is built with an explicit length,
    // as the data has no terminator; a failed lock gives an empty string.
    static std::string BytesOf(HRSRC resource)
    {
        const HGLOBAL loaded = LoadResource(nullptr, resource);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data ? std::string(data, SizeofResource(nullptr, resource)) : std::string();
    }
};

TEST_F(ResourcesTest, FindsByNameOrNumberAndType)
{
    const std::string form(reinterpret_cast<const char*>(kFormBytes), sizeof kFormBytes);
    // Names and types match in any letter case, and "#4711" means the same as the integer 4711.
    // The text "RCDATA" is a name of its own, not type 10. The huge number has twenty digits, more
    // than 64 bits can hold, and must be not found instead of wrapping round to some other number.
    const struct {
        const char* name;
        LPCSTR resource;
        LPCSTR type;
        std::string expected; // empty: not found
    } cases[] = {
        { "ExactName", "TRESTESTFORM", RT_RCDATA, form },
        { "NameInOtherCase", "tResTestForm", RT_RCDATA, form },
        { "TypeAsNumberText", "TRESTESTFORM", "#10", form },
        { "NamedType", "STRIP1", "restestskin", "BM" },
        { "NumberedName", MAKEINTRESOURCEA(4711), RT_RCDATA, "\x07" },
        { "NumberedNameAsText", "#4711", MAKEINTRESOURCEA(10), "\x07" },
        { "WrongType", "TRESTESTFORM", RT_GROUP_ICON, "" },
        { "TypeNameIsNotTheNumber", "TRESTESTFORM", "RCDATA", "" },
        { "Missing", "TNOSUCHFORM", RT_RCDATA, "" },
        { "OtherNumber", MAKEINTRESOURCEA(4712), RT_RCDATA, "" },
        { "HashWithLetters", "#abc", RT_RCDATA, "" },
        { "HashWithHugeNumber", "#99999999999999999999", RT_RCDATA, "" },
        { "NullName", nullptr, RT_RCDATA, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HRSRC found = FindResourceA(nullptr, c.resource, c.type);
        if (c.expected.empty()) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Stops the test here on a null handle, before BytesOf uses it.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(BytesOf(found), c.expected);
        }
    }
}

TEST_F(ResourcesTest, HandlesThatAreNoResourceGiveNothing)
{
    // Its address is a valid, non-null pointer that was never registered, so a null check alone
    // would not refuse it.
    int notAResource = 0;
    const HRSRC bogus = reinterpret_cast<HRSRC>(&notAResource);
    EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    // FreeResource reports success with FALSE, the reverse of most Win32 calls.
    EXPECT_EQ(FreeResource(LoadResource(nullptr, FindResourceA(nullptr, "TRESTESTFORM", RT_RCDATA))), FALSE);
}

TEST(ResourceNames, IntegerResourcesAreSmallNumbers)
{
    // An integer resource is a pointer whose value fits in 16 bits; the address of a real string
    // lies above that range.
    EXPECT_TRUE(IS_INTRESOURCE(MAKEINTRESOURCEA(10)));
    EXPECT_TRUE(IS_INTRESOURCE(RT_GROUP_ICON));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(RT_RCDATA), 10u);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(RT_ICON), 3u);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON), 14u);
    EXPECT_FALSE(IS_INTRESOURCE("TFORM1"));
}

} // namespace
