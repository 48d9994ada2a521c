// SPDX-License-Identifier: MIT

#pragma once

// Failures of the window layer: a code with the value of the Windows error it
// stands for, and the reason in words for people and tests. Like the Windows
// last-error value, the record is only written on failure.

#include <cstdint>
#include <string>

namespace wnd {

namespace error {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t InvalidHandle = 6;
inline constexpr std::uint32_t NotReady = 21;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t InvalidFlags = 1004;
inline constexpr std::uint32_t InvalidWindowHandle = 1400;
inline constexpr std::uint32_t TopLevelWithChildStyle = 1406;
inline constexpr std::uint32_t CannotFindClass = 1407;
inline constexpr std::uint32_t ClassAlreadyExists = 1410;
inline constexpr std::uint32_t ClassDoesNotExist = 1411;
inline constexpr std::uint32_t ClassHasWindows = 1412;
inline constexpr std::uint32_t InvalidIndex = 1413;
} // namespace error

struct Failure {
    std::uint32_t Code = error::None;
    std::string Reason;
};

// Records a failure; returns false so that a failing function can end with
// `return Fail(...)` where it returns a bool.
bool Fail(std::uint32_t code, std::string reason);
const Failure& LastFailure();
void SetLastFailure(Failure failure);

} // namespace wnd
