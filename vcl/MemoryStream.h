// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Stream.h"

namespace vcl {

// A stream over bytes in memory that it owns and grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes)
        : FBytes(std::move(bytes))
    {
    }

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return std::int64_t(FBytes.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    void Clear();

private:
    std::vector<std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

} // namespace vcl
