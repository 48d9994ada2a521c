// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The Windows-shaped API in one include, as the class library and the control
/// use it: types, GDI, text, windows and messages, resources.

#include "platform/win32/Gdi.h"
#include "platform/win32/OleAcc.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Text.h"
#include "platform/win32/Types.h"
#include "platform/win32/User.h"
