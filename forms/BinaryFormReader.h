// SPDX-License-Identifier: MIT

#pragma once

#include "forms/FormModel.h"

#include <cstddef>
#include <span>
#include <string>

namespace forms {

struct BinaryReadOptions {
    ValueNumbering Numbering = ValueNumbering::Delphi;
};

// Where the stream starting with "TPF0" (or "TPF1") lies inside a buffer: at
// its start, behind the 16-bit resource header of a binary .dfm file, or as
// the first entry of a 32-bit .res file.
struct BinaryFormLocation {
    std::size_t Offset = 0;
    std::size_t Size = 0;
    std::string ResourceName; // empty for a bare stream or a numbered resource
};

// True when the bytes start like a binary form (bare or in a resource).
bool LooksLikeBinaryForm(std::span<const std::byte> data);

// Raises FormError when the container is damaged or holds no form stream.
BinaryFormLocation LocateBinaryForm(std::span<const std::byte> data);

// Parses a whole binary form. Every length is checked against the data; on
// damaged input it raises FormError with the offset (from the start of data)
// of the byte that made no sense, and nothing of the partial tree escapes.
StoredObject ReadBinaryForm(std::span<const std::byte> data, BinaryReadOptions options = {});

} // namespace forms
