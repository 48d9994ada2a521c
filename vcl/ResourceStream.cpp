// SPDX-License-Identifier: MIT

#include "vcl/ResourceStream.h"

#include "platform/win32/Resources.h"
#include "vcl/Exceptions.h"

#include <algorithm>

namespace vcl {

// Serves stream reads from the resource's memory in place, without holding a copy of it. The
// constructor finds and locks the resource or throws, so the other methods work on a fixed view
// and share just the position, which Seek sets and Read advances.
TResourceStream::TResourceStream(HINSTANCE instance, const std::string& name, LPCSTR type)
{
    HRSRC resource = FindResourceA(instance, name.c_str(), type);
    const auto* bytes
        = resource ? static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, resource))) : nullptr;
    if (!bytes)
        throw EResNotFound(Format(message::ResourceNotFound, { name }));
    FData = { bytes, SizeofResource(instance, resource) };
}

std::size_t TResourceStream::Read(std::span<std::uint8_t> buffer)
{
    // Seek may leave the position past the end, where the unsigned subtraction below would wrap to
    // a huge count. With 10 bytes and position 8, a 4-byte buffer gets 2.
    if (FPosition >= FData.size())
        return 0;
    const std::size_t count = std::min(buffer.size(), FData.size() - FPosition);
    std::copy_n(FData.begin() + std::ptrdiff_t(FPosition), count, buffer.begin());
    FPosition += count;
    return count;
}

std::size_t TResourceStream::Write(std::span<const std::uint8_t>)
{
    return 0;
}

std::int64_t TResourceStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = std::int64_t(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = std::int64_t(FData.size());
    const std::int64_t target = base + offset;
    FPosition = std::size_t(target < 0 ? 0 : target);
    return std::int64_t(FPosition);
}

} // namespace vcl
