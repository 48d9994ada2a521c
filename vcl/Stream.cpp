// SPDX-License-Identifier: MIT

#include "vcl/Stream.h"

#include "vcl/Exceptions.h"

namespace vcl {

// Builds length queries and all-or-error block transfers on the Read, Write and Seek of a derived
// stream. A short count becomes an exception, but bytes already moved are not undone.
std::int64_t TStream::Size()
{
    const std::int64_t here = Position();
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(std::span<std::uint8_t> buffer)
{
    if (!buffer.empty() && Read(buffer) != buffer.size())
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(std::span<const std::uint8_t> buffer)
{
    if (!buffer.empty() && Write(buffer) != buffer.size())
        throw EFilerError("Stream write error");
}

std::vector<std::uint8_t> TStream::ReadRemaining()
{
    // A position past the end makes this negative; without the clamp below, the conversion to an
    // unsigned size would ask for a huge vector.
    const std::int64_t remaining = Size() - Position();
    std::vector<std::uint8_t> bytes(std::size_t(remaining > 0 ? remaining : 0));
    ReadBuffer(bytes);
    return bytes;
}

} // namespace vcl
