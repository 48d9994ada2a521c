// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Streams of bytes.

#include "vcl/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vcl {

/// What a Seek offset counts from.
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

/// A sequence of bytes with a position, read and written in blocks.
class TStream : public TObject {
public:
    /// Read and Write move as many bytes as they can and say how many.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    /// Writes as many bytes of buffer as it can at the position and says how many.
    virtual std::size_t Write(std::span<const std::uint8_t> buffer) = 0;
    /// Moves the position to offset from origin and returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    /// The position, in bytes from the beginning.
    ///@{
    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    ///@}
    /// The length in bytes; the base finds it by seeking to the end and back.
    virtual std::int64_t Size();

    /// Read exactly buffer.size() bytes or raise EReadError "Stream read error".
    void ReadBuffer(std::span<std::uint8_t> buffer);
    /// Write every byte or raise EFilerError "Stream write error".
    void WriteBuffer(std::span<const std::uint8_t> buffer);
    /// Everything from the position to the end.
    std::vector<std::uint8_t> ReadRemaining();
};

} // namespace vcl
