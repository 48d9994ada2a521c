// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/Protocol.h"

#include <charconv>
#include <string_view>

namespace backend::atspi::protocol {

RoleEntry RoleOf(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Frame:
        return { 23, "frame" };
    case AccessibleRole::Panel:
        return { 39, "panel" };
    case AccessibleRole::CheckBox:
        return { 7, "check box" };
    case AccessibleRole::RadioButton:
        return { 44, "radio button" };
    }
    // The switch has no default, so a role value outside the enumerators listed above ends up here
    // and is reported as a panel.
    return { 39, "panel" };
}

std::string PathOf(AccessibleId id)
{
    if (id == kApplication)
        return kRootPath;
    // to_chars writes lowercase hex with no leading zeros and no terminator, so the string is cut
    // at the end it returns: id 255 gives the last part "ff".
    char digits[17] = {};
    const auto end = std::to_chars(digits, digits + 16, id, 16).ptr;
    return std::string(kAccessiblePrefix) + "/" + std::string(digits, end);
}

std::optional<AccessibleId> IdOfPath(const char* path)
{
    if (!path)
        return std::nullopt;
    const std::string_view text(path);
    if (text == kRootPath)
        return kApplication;
    const std::string prefix = std::string(kAccessiblePrefix) + "/";
    if (!text.starts_with(prefix))
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    AccessibleId id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    // from_chars also takes capitals and leading zeros: "FF" and "0ff" both parse as 255, but
    // PathOf(255) ends in "ff", so the comparison turns them away. Empty digits fail as an error,
    // trailing characters by the end pointer.
    if (error != std::errc() || end != digits.data() + digits.size() || id == kApplication || PathOf(id) != text)
        return std::nullopt;
    return id;
}

} // namespace backend::atspi::protocol
