// SPDX-License-Identifier: MIT

#pragma once

#include <stdexcept>
#include <string>

namespace gfx {

// Raised where pixel or font data from outside cannot be used: a damaged image
// file, a font that cannot be found or loaded, an absurd bitmap size.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what)
        : std::runtime_error(what)
    {
    }
};

} // namespace gfx
