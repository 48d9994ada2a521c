// SPDX-License-Identifier: MIT

#pragma once

#include "forms/BinaryFormReader.h"
#include "forms/FormModel.h"

#include <cstddef>
#include <span>

namespace forms {

enum class FormEncoding { Binary, Text };

// Tells a binary form (bare or inside a resource) from a text one by its
// first bytes; nothing when the bytes look like neither.
std::optional<FormEncoding> DetectFormEncoding(std::span<const std::byte> data);

// Parses a stored form in either encoding into the plain tree. Raises
// FormError for damaged data, naming what was wrong and where.
StoredObject ParseForm(std::span<const std::byte> data, BinaryReadOptions options = {});

} // namespace forms
