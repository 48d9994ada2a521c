// SPDX-License-Identifier: MIT

#pragma once

namespace vcl {
class TObject;
class TPersistent;
class TComponent;
class TClassInfo;
struct TPropInfo;
struct TMessage;
class Exception;
} // namespace vcl
