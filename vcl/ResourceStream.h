// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Streams over the program's embedded resources.

#include "platform/win32/Types.h"
#include "vcl/Stream.h"

#include <span>
#include <string>

namespace vcl {

/// A read-only stream over a resource embedded in the program. Raises
/// EResNotFound "Resource <name> not found" when there is none.
class TResourceStream : public TStream {
public:
    /// A stream over the resource of that name and type in instance's resources.
    TResourceStream(HINSTANCE instance, const std::string& name, LPCSTR type);

    /// Reads up to buffer's size from the position and says how many bytes it read.
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    /// A resource cannot be written: nothing is, and the count says so.
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    /// Moves the position and returns it; a position before the start becomes 0, one past the end
    /// stays, and reading there gives nothing.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    /// The resource's length in bytes.
    std::int64_t Size() override { return std::int64_t(FData.size()); }

    /// The resource's bytes, as the program embeds them.
    std::span<const std::uint8_t> Data() const { return FData; }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPosition = 0;
};

} // namespace vcl
