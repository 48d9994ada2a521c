// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Streams over bytes in memory.

#include "vcl/Stream.h"

namespace vcl {

/// A stream over bytes in memory that it owns and grows as it is written.
class TMemoryStream : public TStream {
public:
    /// An empty stream.
    TMemoryStream() = default;
    /// A stream over bytes, at position 0.
    explicit TMemoryStream(std::vector<std::uint8_t> bytes)
        : FBytes(std::move(bytes))
    {
    }

    /// Reads up to buffer's size from the position and says how many bytes it read.
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    /// Writes all of buffer at the position, growing the bytes as needed.
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    /// Moves the position and returns it; a position before the start becomes 0, one past the end
    /// stays, and reading there gives nothing.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    /// The number of bytes held.
    std::int64_t Size() override { return std::int64_t(FBytes.size()); }

    /// The bytes held.
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    /// Drops every byte and goes back to position 0.
    void Clear();

private:
    std::vector<std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

} // namespace vcl
