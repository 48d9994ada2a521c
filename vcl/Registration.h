// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Registering components with a visual designer.

#include "vcl/Forward.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vcl {

/// The hook a visual designer installs to receive palette registrations.
using TRegisterComponentsProc
    = std::function<void(const std::string& page, std::span<const TClassInfo* const> classes)>;

/// Installs (or, with an empty function, removes) the designer's hook; returns the previous one.
TRegisterComponentsProc SetRegisterComponentsProc(TRegisterComponentsProc proc);

/// Places classes on a designer's palette page. Without a designer hook it
/// raises EComponentError "Invalid component registration".
void RegisterComponents(const std::string& page, std::vector<const TClassInfo*> classes);

} // namespace vcl
