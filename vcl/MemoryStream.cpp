// SPDX-License-Identifier: MIT

#include "vcl/MemoryStream.h"

#include <algorithm>

namespace vcl {

std::size_t TMemoryStream::Read(std::span<std::uint8_t> buffer)
{
    // Seek may leave the position past the end; returning here also keeps the unsigned subtraction
    // below from wrapping round.
    if (FPosition >= FBytes.size())
        return 0;
    const std::size_t count = std::min(buffer.size(), FBytes.size() - FPosition);
    std::copy_n(FBytes.begin() + std::ptrdiff_t(FPosition), count, buffer.begin());
    FPosition += count;
    return count;
}

std::size_t TMemoryStream::Write(std::span<const std::uint8_t> buffer)
{
    // Writing past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte stream
    // make it 12 bytes long, with bytes 4 to 9 zero.
    if (FPosition + buffer.size() > FBytes.size())
        FBytes.resize(FPosition + buffer.size());
    std::copy(buffer.begin(), buffer.end(), FBytes.begin() + std::ptrdiff_t(FPosition));
    FPosition += buffer.size();
    return buffer.size();
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = std::int64_t(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = std::int64_t(FBytes.size());
    // With 10 bytes held, soEnd and -3 give 7, while -12 gives -2, which becomes 0.
    const std::int64_t target = base + offset;
    // A position past the end is allowed, as in every stream: reading there gives nothing.
    FPosition = std::size_t(target < 0 ? 0 : target);
    return std::int64_t(FPosition);
}

void TMemoryStream::Clear()
{
    FBytes.clear();
    FPosition = 0;
}

} // namespace vcl
