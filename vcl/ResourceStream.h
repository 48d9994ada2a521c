// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Stream.h"

#include <span>
#include <string>

namespace vcl {

// A read-only stream over a resource embedded in the program. Raises
// EResNotFound "Resource <name> not found" when there is none.
class TResourceStream : public TStream {
public:
    TResourceStream(HINSTANCE instance, const std::string& name, LPCSTR type);

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    // A resource cannot be written: nothing is, and the count says so.
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return std::int64_t(FData.size()); }

    std::span<const std::uint8_t> Data() const { return FData; }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPosition = 0;
};

} // namespace vcl
