// SPDX-License-Identifier: MIT

#pragma once

#include "forms/FormModel.h"

#include <string_view>

namespace forms {

// Parses a form in the text form ("object Form1: TForm1 ... end"), as Delphi
// and Lazarus write it: a UTF-8 byte order mark, any line ends, '#nnn' codes,
// '+' concatenation, split list items, binary blocks, collections with order
// values, '[n]' child positions with or without a space, inherited and inline
// components, float suffixes and '$' hex integers.
//
// Value types follow what a binary writer would make of the text: integers
// take the smallest type; a float without suffix is Extended, with 's', 'd' or
// 'c' Single, Date or Currency (whose text is the value times 10000); a string
// with a '#' code above 127 is a WString, any other string 8-bit (String up to
// 255 bytes, LString beyond) holding the file's bytes as they are.
//
// Raises FormError with the line and column of the first thing it cannot take.
StoredObject ReadTextForm(std::string_view text);

} // namespace forms
