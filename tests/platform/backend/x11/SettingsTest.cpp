// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace backend::x11 {
namespace {

// Writes an _XSETTINGS_SETTINGS property in either byte order.
class PropertyWriter {
public:
    // Lays down the 12-byte header: the byte order, three unused bytes, the serial at offset 4 and
    // the count at offset 8. Records follow from offset 12.
    explicit PropertyWriter(bool bigEndian, std::uint32_t serial = 7)
        : FBig(bigEndian)
    {
        Bytes = { std::uint8_t(bigEndian ? 1 : 0), 0, 0, 0 };
        Card32(serial);
        Card32(0); // the count, patched by each record
    }

    // The cast keeps the bit pattern, so -1 is written as four 0xFF bytes.
    PropertyWriter& Integer(const std::string& name, std::int32_t value)
    {
        Header(0, name);
        Card32(std::uint32_t(value));
        return Counted();
    }
    // The length field holds the unpadded size: "Adwaita" is written as 7, followed by its 7 bytes
    // and one zero.
    PropertyWriter& String(const std::string& name, const std::string& value)
    {
        Header(1, name);
        Card32(std::uint32_t(value.size()));
        Padded(value);
        return Counted();
    }
    PropertyWriter& Color(const std::string& name)
    {
        Header(2, name);
        // Four 16-bit channels make a fixed 8-byte value with no length in front, so a reader has
        // to know the type to step over it.
        for (std::uint16_t channel : { 0x1111, 0x2222, 0x3333, 0xFFFF })
            Card16(channel);
        return Counted();
    }

    void Card16(std::uint16_t v)
    {
        if (FBig)
            Bytes.insert(Bytes.end(), { std::uint8_t(v >> 8), std::uint8_t(v) });
        else
            Bytes.insert(Bytes.end(), { std::uint8_t(v), std::uint8_t(v >> 8) });
    }
    void Card32(std::uint32_t v)
    {
        // A serial of 7 becomes 0, 0, 0, 7 in big-endian order and 7, 0, 0, 0 in little-endian
        // order.
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(std::uint8_t(v >> (FBig ? 8 * (3 - i) : 8 * i)));
    }
    // Overwrites the count in place at offset 8, in the property's own byte order; the size of
    // Bytes does not change.
    void SetCount(std::uint32_t count)
    {
        for (int i = 0; i < 4; ++i)
            Bytes[8 + std::size_t(i)] = std::uint8_t(count >> (FBig ? 8 * (3 - i) : 8 * i));
    }

    // Can be parsed after any chain of record calls, because each record updates the count before
    // it returns.
    std::vector<std::uint8_t> Bytes;

private:
    // The part shared by all record types: type, a pad byte, the name's length, the padded name
    // and a serial. The value must be written straight after it.
    void Header(std::uint8_t type, const std::string& name)
    {
        Bytes.insert(Bytes.end(), { type, 0 });
        Card16(std::uint16_t(name.size()));
        Padded(name);
        Card32(3); // last-change serial
    }
    void Padded(const std::string& text)
    {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        // Fills up to a multiple of 4. A 13-byte text gets (4 - 1) % 4 = 3 zeros; for 16 bytes the
        // outer % 4 turns 4 into 0, so nothing is added.
        Bytes.resize(Bytes.size() + (4 - text.size() % 4) % 4, 0);
    }
    // Must end every record method: it keeps the header's count equal to the records written, and
    // returns the writer so that calls can be chained.
    PropertyWriter& Counted()
    {
        SetCount(++FCount);
        return *this;
    }

    bool FBig;
    std::uint32_t FCount = 0;
};

// Seven records of mixed types. The damage test relies on the string record being first: its type
// is at offset 12, its name length at 14, the 13-byte name padded to 16 bytes from 16, its serial
// at 32 and the string's length at 36. Reordering or renaming it means changing that table too.
PropertyWriter Typical(bool bigEndian)
{
    PropertyWriter w(bigEndian, 42);
    w.String("Net/ThemeName", "Adwaita")
        .Integer("Xft/DPI", 196608)
        .Color("Gtk/ColorPalette")
        .Integer("Gtk/EnableAnimations", 0)
        .String("Gtk/FontName", "Cantarell 11")
        .Integer("Net/DoubleClickTime", 400)
        .Integer("Net/DoubleClickDistance", 8);
    return w;
}

// The string and colour records are not checked by value, but they sit between the integers, so a
// wrong step over one of them would spoil the settings after it. 196608 is 192 * 1024.
TEST(XSettings, ReadsEveryRecordTypeInBothByteOrders)
{
    for (const bool big : { false, true }) {
        SCOPED_TRACE(big ? "MSBFirst" : "LSBFirst");
        const auto settings = ParseXSettings(Typical(big).Bytes);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->Serial, 42u);
        EXPECT_EQ(settings->DotsPerInchTimes1024, 196608);
        EXPECT_EQ(settings->EnableAnimations, false);
        EXPECT_EQ(settings->DoubleClickTime, 400);
        EXPECT_EQ(settings->DoubleClickDistance, 8);
    }
}

// Each field is optional, so a missing record differs from a value of 0 or false. A property with
// a zero count is still a valid one.
TEST(XSettings, AbsentSettingsStayAbsent)
{
    PropertyWriter w(false);
    w.String("Net/ThemeName", "Adwaita");
    const auto settings = ParseXSettings(w.Bytes);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->DotsPerInchTimes1024);
    EXPECT_FALSE(settings->EnableAnimations);
    EXPECT_FALSE(settings->DoubleClickTime);
    EXPECT_FALSE(settings->DoubleClickDistance);
    EXPECT_TRUE(ParseXSettings(PropertyWriter(true).Bytes)) << "no records at all";
}

// A bad value drops only its own field; the property as a whole still parses, unlike the damaged
// ones below. -98304 is -96 * 1024.
TEST(XSettings, ValuesOutOfRangeAreIgnored)
{
    struct Case {
        const char* name;
        std::int32_t dpi, time, distance;
    };
    const Case cases[] = {
        { "Negative", -98304, -1, -1 },
        { "Zero", 0, 0, -5 },
        { "Absurd", 0x7FFFFFFF, 1'000'000, 100'000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyWriter w(false);
        w.Integer("Xft/DPI", c.dpi)
            .Integer("Net/DoubleClickTime", c.time)
            .Integer("Net/DoubleClickDistance", c.distance);
        const auto settings = ParseXSettings(w.Bytes);
        ASSERT_TRUE(settings);
        EXPECT_FALSE(settings->DotsPerInchTimes1024);
        EXPECT_FALSE(settings->DoubleClickTime);
        EXPECT_FALSE(settings->DoubleClickDistance);
    }
    PropertyWriter animations(false);
    animations.Integer("Gtk/EnableAnimations", 5);
    EXPECT_EQ(ParseXSettings(animations.Bytes)->EnableAnimations, true) << "any value but 0 turns them on";
}

TEST(XSettings, DamagedPropertiesAreRefusedWhole)
{
    // Little-endian, so the multi-byte patches in the table below are written low byte first.
    const std::vector<std::uint8_t> whole = Typical(false).Bytes;
    // Cut at every length: only the whole property reads.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(ParseXSettings(std::span(whole).first(length)));
    }
    struct Case {
        const char* name;
        // Offset in the whole property at which the bytes replace those already there.
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Each entry breaks one field. The count of 8 is one more than the seven records present. The
    // last entry reads as a length of 0xFFFFFFF0: added to the string's start at 40 in 32 bits it
    // would wrap to 24, inside the buffer, so a careless bounds check would let it through.
    const Case cases[] = {
        { "UnknownByteOrder", 0, { 2 } },
        { "CountPastTheEnd", 8, { 0xFF, 0xFF, 0xFF, 0x7F } },
        { "CountOneTooMany", 8, { 8, 0, 0, 0 } },
        { "UnknownType", 12, { 9 } },
        { "NameLengthPastTheEnd", 14, { 0xFF, 0xFF } },
        { "StringLengthPastTheEnd", 36, { 0xF0, 0xFF, 0xFF, 0xFF } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the damage from adding up. The copy below does not grow
        // the vector, so a patch has to fit inside it.
        std::vector<std::uint8_t> damaged = whole;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + std::ptrdiff_t(c.at));
        EXPECT_FALSE(ParseXSettings(damaged));
    }
    EXPECT_TRUE(ParseXSettings(whole)) << "the table's offsets name real fields";
}

TEST(XftDpiResource, FindsTheDensityAmongOtherResources)
{
    struct Case {
        const char* name;
        const char* resources;
        std::optional<double> dpi;
    };
    // The whole text after the colon has to be a number, apart from blanks and line ends, and a
    // finite, positive and plausible one: 1e300 is finite but refused. A later valid definition
    // replaces an earlier one, while a later invalid one leaves it standing. The name must match
    // in full, so neither a longer name nor a prefixed one counts.
    const Case cases[] = {
        { "Alone", "Xft.dpi:\t144\n", 144 },
        { "AmongOthers", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192 },
        { "Fractional", "Xft.dpi: 120.5", 120.5 },
        { "SpacesAndCarriageReturn", "Xft.dpi  :  96 \r\n", 96 },
        { "LastDefinitionWins", "Xft.dpi:\t96\nXft.dpi:\t144\n", 144 },
        { "Absent", "Xcursor.size:\t24\n", std::nullopt },
        { "Empty", "", std::nullopt },
        { "OtherName", "Xft.dpix:\t144\nXXft.dpi:\t144\n", std::nullopt },
        { "NotANumber", "Xft.dpi:\tlarge\n", std::nullopt },
        { "TrailingText", "Xft.dpi:\t144 dpi\n", std::nullopt },
        { "Zero", "Xft.dpi:\t0\n", std::nullopt },
        { "Negative", "Xft.dpi:\t-96\n", std::nullopt },
        { "Absurd", "Xft.dpi:\t1e300\n", std::nullopt },
        { "NotFinite", "Xft.dpi:\tnan\n", std::nullopt },
        { "DamagedLaterOneKeepsTheGoodOne", "Xft.dpi:\t144\nXft.dpi:\t0\n", 144 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison of doubles works here because the expected values, 120.5 included, have
        // exact binary forms.
        EXPECT_EQ(ParseXftDpi(c.resources), c.dpi);
    }
}

// A connection's windows have ids in its own range: the base the server gave
// it, with any bits of the mask. Those numbers are as Xvfb hands them out.
constexpr std::uint32_t kRoot = 0x3BA;
constexpr std::uint32_t kOurBase = 0x00600000;
// Together with the base this spans 0x00600000 to 0x007FFFFF, the edges tried below.
constexpr std::uint32_t kOurMask = 0x001FFFFF;

TEST(SettingsOwner, NeitherTheRootNorAWindowOfOursIsAManager)
{
    struct Case {
        const char* name;
        std::uint32_t owner;
        bool manager;
    };
    // Clearing the mask's bits leaves 0x00600000 for ids of ours, but 0x00400000 for 0x005FFFFF
    // and 0x00800000 for 0x00800000. The root and 0 lie outside our range as well, so the range
    // test alone would not rule them out.
    const Case cases[] = {
        { "AnotherClientsWindow", 0x00A00001, true },
        { "TheClientJustBelowOurRange", 0x005FFFFF, true },
        { "TheClientJustAboveOurRange", 0x00800000, true },
        { "None", 0, false },
        { "TheRoot", kRoot, false },
        { "OurFirstWindow", 0x00600001, false },
        { "OurLastPossibleId", 0x007FFFFF, false },
        { "OurBaseItself", kOurBase, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsManagerWindow(c.owner, kRoot, kOurBase, kOurMask), c.manager);
    }
}

TEST(SettingsEvents, OnlyTheManagersAndTheRootsSettingsEventsAreTaken)
{
    using Kind = SettingsEventFacts::Kind;
    constexpr std::uint32_t kManager = 0x00A00001;
    constexpr std::uint32_t kOurWindow = 0x00600003;
    // The atoms only have to differ from one another; no server is asked about them.
    constexpr std::uint32_t kSettings = 300, kSelection = 301, kManagerAtom = 302, kResources = 23;
    constexpr std::uint32_t kOtherAtom = 400; // WM_STATE, _NET_ACTIVE_WINDOW, WM_PROTOCOLS, ...
    // Filled by position, so the order here must follow the struct's members.
    const SettingsWatch watch { kRoot, kManager, kSettings, kSelection, kManagerAtom, kResources };
    SettingsWatch unmanaged = watch;
    // 0 means that no manager runs. An event whose window is 0 then equals this field, and the
    // case for it below checks that such a match is not taken for a rewrite of the settings.
    unmanaged.Manager = 0;

    struct Case {
        const char* name;
        // A reference, so watch and unmanaged must outlive the table.
        const SettingsWatch& watch;
        SettingsEventFacts event;
        SettingsEvent expected;
    };
    // The expected answer depends on the kind, the window and the atom together, and for messages
    // also on the format and the selection. Most refused cases differ from an accepted one in a
    // single one of these, which shows which check failed.
    const Case cases[] = {
        { "TheManagerRewritesItsSettings", watch, { Kind::PropertyChanged, kManager, kSettings },
            SettingsEvent::SettingsRewritten },
        { "TheManagerEnds", watch, { Kind::Destroyed, kManager }, SettingsEvent::ManagerGone },
        { "ResourcesChange", watch, { Kind::PropertyChanged, kRoot, kResources }, SettingsEvent::ResourcesChanged },
        { "AManagerAnnouncesItself", watch, { Kind::Message, kRoot, kManagerAtom, 32, kSelection },
            SettingsEvent::ManagerAnnounced },
        { "AManagerAnnouncesItselfWhileNoneRuns", unmanaged, { Kind::Message, kRoot, kManagerAtom, 32, kSelection },
            SettingsEvent::ManagerAnnounced },
        // The manager's other properties, and anything else about its window.
        { "AnotherPropertyOfTheManager", watch, { Kind::PropertyChanged, kManager, kOtherAtom },
            SettingsEvent::NotOurs },
        { "AMessageToTheManager", watch, { Kind::Message, kManager, kManagerAtom, 32, kSelection },
            SettingsEvent::NotOurs },
        { "SomethingElseOnTheManager", watch, { Kind::Other, kManager }, SettingsEvent::NotOurs },
        // The root's other properties and messages.
        { "AnotherPropertyOfTheRoot", watch, { Kind::PropertyChanged, kRoot, kOtherAtom }, SettingsEvent::NotOurs },
        { "SettingsOnTheRoot", watch, { Kind::PropertyChanged, kRoot, kSettings }, SettingsEvent::NotOurs },
        { "AnotherSelectionsManager", watch, { Kind::Message, kRoot, kManagerAtom, 32, kOtherAtom },
            SettingsEvent::NotOurs },
        { "AManagerMessageOfAnotherFormat", watch, { Kind::Message, kRoot, kManagerAtom, 8, kSelection },
            SettingsEvent::NotOurs },
        { "AnotherMessageToTheRoot", watch, { Kind::Message, kRoot, kOtherAtom, 32, kSelection },
            SettingsEvent::NotOurs },
        { "TheRootDestroyed", watch, { Kind::Destroyed, kRoot }, SettingsEvent::NotOurs },
        // Our own windows' events, whatever they look like.
        { "OurWindowsProperty", watch, { Kind::PropertyChanged, kOurWindow, kSettings }, SettingsEvent::NotOurs },
        { "OurWindowDestroyed", watch, { Kind::Destroyed, kOurWindow }, SettingsEvent::NotOurs },
        { "AMessageToOurWindow", watch, { Kind::Message, kOurWindow, kOtherAtom, 32 }, SettingsEvent::NotOurs },
        // Without a manager, no window stands in for it.
        { "NoManagerAWindowOfNone", unmanaged, { Kind::PropertyChanged, 0, kSettings }, SettingsEvent::NotOurs },
        { "NoManagerTheOldOnesEnd", unmanaged, { Kind::Destroyed, kManager }, SettingsEvent::NotOurs },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifySettingsEvent(c.watch, c.event), c.expected);
    }
}

} // namespace
} // namespace backend::x11
