// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Settings.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace backend::x11 {

namespace {

// Densities and times beyond these are taken for damage, not for a desktop.
constexpr double kMinimumDpi = 24;
constexpr double kMaximumDpi = 2400;
constexpr int kMaximumDoubleClickTime = 10'000;
constexpr int kMaximumDoubleClickDistance = 200;

// The type byte from the wire is cast to this without a check, so the switch in ParseXSettings
// needs its default case for other values.
enum class SettingType : std::uint8_t { Integer = 0, String = 1, Color = 2 };

// A cursor over the property's bytes that refuses, rather than passes, the end.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> data, bool bigEndian)
        : FData(data)
        , FBigEndian(bigEndian)
    {
    }

    // FAt never passes the end, so this subtraction cannot wrap below zero.
    std::size_t Left() const { return FData.size() - FAt; }

    // Comparing count with what is left, rather than adding it to FAt first, keeps a huge length
    // from the data from overflowing the position. A refusal leaves the cursor where it was.
    bool Skip(std::size_t count)
    {
        if (count > Left())
            return false;
        FAt += count;
        return true;
    }

    std::optional<std::uint8_t> Byte()
    {
        if (Left() < 1)
            return std::nullopt;
        return FData[FAt++];
    }

    std::optional<std::uint16_t> Card16()
    {
        if (Left() < 2)
            return std::nullopt;
        const std::uint16_t a = FData[FAt];
        const std::uint16_t b = FData[FAt + 1];
        FAt += 2;
        // The bytes 01 02 give 0x0102 in big-endian order and 0x0201 in little-endian order.
        return FBigEndian ? std::uint16_t((a << 8) | b) : std::uint16_t((b << 8) | a);
    }

    std::optional<std::uint32_t> Card32()
    {
        if (Left() < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Widened to 32 unsigned bits before the shift, so that moving a byte up by 24 cannot
            // run into a sign bit.
            const std::uint32_t byte = FData[FAt + std::size_t(i)];
            value |= FBigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        FAt += 4;
        return value;
    }

    // count bytes as text, then the padding to a multiple of four.
    std::optional<std::string_view> Padded(std::size_t count)
    {
        if (count > Left())
            return std::nullopt;
        // A view into the property's own bytes, not a copy: it holds only as long as the data
        // given to the parser.
        const std::string_view text(reinterpret_cast<const char*>(FData.data() + FAt), count);
        FAt += count;
        // A count of 7 skips 1 byte; for 8 the outer remainder turns 4 into 0. Text whose padding
        // is cut off is refused as well.
        if (!Skip((4 - count % 4) % 4))
            return std::nullopt;
        return text;
    }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FAt = 0;
    bool FBigEndian;
};

// Stores a value only when its name is followed and its range fits; otherwise the field stays as
// it was. If a name comes twice, the last value in range wins.
void Apply(XSettings& settings, std::string_view name, std::int32_t value)
{
    if (name == "Xft/DPI") {
        // The value is in 1024ths of a dot per inch: 96 dpi arrives as 98304, and the limits are
        // 24576 and 2457600.
        if (value >= kMinimumDpi * 1024 && value <= kMaximumDpi * 1024)
            settings.DotsPerInchTimes1024 = value;
    } else if (name == "Gtk/EnableAnimations") {
        settings.EnableAnimations = value != 0;
    } else if (name == "Net/DoubleClickTime") {
        if (value > 0 && value <= kMaximumDoubleClickTime)
            settings.DoubleClickTime = value;
    } else if (name == "Net/DoubleClickDistance") {
        // Unlike the time above, zero is accepted here.
        if (value >= 0 && value <= kMaximumDoubleClickDistance)
            settings.DoubleClickDistance = value;
    }
}

} // namespace

std::optional<XSettings> ParseXSettings(std::span<const std::uint8_t> data)
{
    // The first byte gives the byte order, 0 for little-endian and 1 for big-endian. The empty
    // test must come first, since data[0] is read right after it.
    if (data.empty() || data[0] > 1)
        return std::nullopt;
    Cursor in(data, data[0] == 1);
    XSettings settings;
    if (!in.Skip(4))
        return std::nullopt;
    const auto serial = in.Card32();
    const auto count = in.Card32();
    if (!serial || !count)
        return std::nullopt;
    settings.Serial = *serial;
    // Every record takes at least 12 bytes, so a larger count cannot be true.
    if (*count > in.Left() / 12)
        return std::nullopt;
    // Each pass must use up its record exactly, even when the value is not wanted, because the
    // next record starts where this one ends.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = in.Byte();
        if (!type || !in.Skip(1))
            return std::nullopt;
        const auto nameLength = in.Card16();
        if (!nameLength)
            return std::nullopt;
        const auto name = in.Padded(*nameLength);
        if (!name || !in.Card32()) // the serial of the record's last change
            return std::nullopt;
        switch (SettingType(*type)) {
        case SettingType::Integer: {
            const auto value = in.Card32();
            if (!value)
                return std::nullopt;
            // The cast brings back the sign: 0xFFFFFFFF becomes -1, which the range checks in
            // Apply refuse.
            Apply(settings, *name, std::int32_t(*value));
            break;
        }
        // No setting followed here is a string, so the text is only stepped over, together with
        // its padding.
        case SettingType::String: {
            const auto length = in.Card32();
            if (!length || !in.Padded(*length))
                return std::nullopt;
            break;
        }
        case SettingType::Color:
            if (!in.Skip(8))
                return std::nullopt;
            break;
        // The length of an unknown type's value is unknown too, so the next record could not be
        // found.
        default:
            return std::nullopt;
        }
    }
    // A count of zero gets here as well, with just the serial set; that is a valid answer,
    // distinct from nothing.
    return settings;
}

std::optional<double> ParseXftDpi(std::string_view resources)
{
    std::optional<double> found;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // Without a final newline the line above took all that was left, and emptying the rest
        // ends the loop.
        resources = end == std::string_view::npos ? std::string_view {} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (name != "Xft.dpi")
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        double dpi = 0;
        // from_chars skips no leading blanks, hence the trimming, and ignores the locale. Because
        // rest must reach the end, "144x" is refused; an empty value comes back as an error.
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        // As for any resource, the last definition wins; a damaged one is
        // passed over, not taken for a density.
        if (error == std::errc {} && rest == value.data() + value.size() && std::isfinite(dpi) && dpi >= kMinimumDpi
            && dpi <= kMaximumDpi)
            found = dpi;
    }
    return found;
}

bool IsManagerWindow(std::uint32_t owner, std::uint32_t root, std::uint32_t idBase, std::uint32_t idMask)
{
    // With idBase 0x400000 and idMask 0x1FFFFF, window 0x400007 reduces to 0x400000 and is ours,
    // while 0x600007 reduces to 0x600000 and is another client's.
    const bool ours = (owner & ~idMask) == idBase;
    return owner != 0 && owner != root && !ours;
}

SettingsEvent ClassifySettingsEvent(const SettingsWatch& watch, const SettingsEventFacts& event)
{
    using Kind = SettingsEventFacts::Kind;
    // Without the test for 0, an event whose Window is 0 would match while there is no manager.
    // Manager events of other kinds fall through to the root test and the final NotOurs.
    if (watch.Manager != 0 && event.Window == watch.Manager) {
        if (event.Type == Kind::PropertyChanged && event.Atom == watch.SettingsAtom)
            return SettingsEvent::SettingsRewritten;
        if (event.Type == Kind::Destroyed)
            return SettingsEvent::ManagerGone;
    }
    if (event.Window == watch.Root) {
        if (event.Type == Kind::PropertyChanged && event.Atom == watch.ResourcesAtom)
            return SettingsEvent::ResourcesChanged;
        // Selection has its meaning only in a message of 32-bit values, so the format is tested
        // too; an announcement for another selection is not ours.
        if (event.Type == Kind::Message && event.Atom == watch.ManagerAtom && event.Format == 32
            && event.Selection == watch.SelectionAtom)
            return SettingsEvent::ManagerAnnounced;
    }
    return SettingsEvent::NotOurs;
}

} // namespace backend::x11
