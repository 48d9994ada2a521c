// SPDX-License-Identifier: MIT

#pragma once

#include "forms/FormModel.h"

#include <string>
#include <string_view>

namespace forms {

struct TextWriteOptions {
    std::string_view LineBreak = "\r\n";
};

// Writes the tree in the text form, laid out as Delphi lays it out: two spaces
// per level, collection item properties four deeper than their collection,
// binary data in lines of 64 hex digits with '}' on the last one, strings
// longer than 64 characters split into 64-character pieces joined by ' +',
// apostrophes as #39 and control characters as #nn. Bytes from 128 up of
// 8-bit strings are written as they are; wide strings give them as #nnn codes.
// Extended floats show 18 decimals and as many digits as it takes to read
// back the very same value.
//
// Some distinctions of the binary form have no text spelling, so they do not
// survive a trip through text: a wide or UTF-8 string whose characters are
// all ASCII reads back as an 8-bit string, an LString of up to 255 bytes as a
// String, a Double as an Extended, an integer stored wider than it needs in
// its smallest type. Raises FormError for what text cannot hold at all: a Null
// property value, an infinite or NaN float, an identifier value that reads
// back as a keyword (True, False, nil).
std::string WriteTextForm(const StoredObject& root, const TextWriteOptions& options = {});

} // namespace forms
