// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Forward declarations of the class library's basic types.

namespace vcl {
class TObject;
class TPersistent;
class TComponent;
class TClassInfo;
struct TPropInfo;
struct TMessage;
class Exception;
} // namespace vcl
