// SPDX-License-Identifier: MIT

#pragma once

#include "forms/FormModel.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace forms {

struct BinaryWriteOptions {
    ValueNumbering Numbering = ValueNumbering::Delphi;
    // When set, the stream is wrapped in the 16-bit resource header of a
    // binary .dfm file under this name (Delphi uses the class name in capitals).
    std::optional<std::string> ResourceName;
};

// Writes the tree as a binary stream: "TPF0", or "TPF1" when a class name is
// unit-qualified ("Unit/TClass"). Every value keeps the type it carries when
// that type can hold it (so a tree read from a stream is written back byte for
// byte); otherwise it takes the smallest type that can. Raises FormError for a
// tree no stream can hold (an empty name, a name longer than a short string,
// a Null inside a list).
std::vector<std::byte> WriteBinaryForm(const StoredObject& root, const BinaryWriteOptions& options = {});

} // namespace forms
