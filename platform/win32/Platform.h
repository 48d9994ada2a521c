// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// What the Windows-shaped API runs on: the backend a program (or a test)
/// installs once, and a few calls outside the Windows API for the class
/// library and for tests.

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/win32/Types.h"

#include <memory>
#include <string>

/// Calls beside the Windows API that the class library, the control and the tests need, for what
/// Windows does elsewhere (in its loader or its image libraries) or not at all.
namespace win32 {

/// Installs the backend every window function works on. Replacing an installed
/// backend uninstalls it first. Until one is installed, window functions fail
/// with the reason "no backend".
void InstallBackend(std::unique_ptr<backend::Backend> backend);
/// Destroys every window (with their messages), kills every timer, empties the
/// queue, forgets the window classes and releases the backend.
void UninstallBackend();
/// The installed backend, or null.
backend::Backend* InstalledBackend();

/// The reason of the last failure, in words: what GetLastError gives as a
/// code. Like the code it is only written on failure (and by SetLastError,
/// which leaves it empty).
std::string LastErrorText();

/// The backend window that shows a top-level window (or the top-level that
/// holds a child window); kNoWindow for a handle that is not a window.
backend::NativeId NativeWindowOf(HWND window);

} // namespace win32
