# SPDX-License-Identifier: MIT
# The desktop settings parsers under libFuzzer: any bytes as an XSETTINGS
# property and as a resource string give settings within their ranges, or
# nothing, and never a read out of bounds. The same bytes, as numbers, name
# a selection owner and an event: neither the root nor a window of ours is
# ever a manager, and only the manager's and the root's settings events are
# taken.
add_executable(fuzz-desktop-settings
    ${CMAKE_CURRENT_SOURCE_DIR}/FuzzDesktopSettings.cpp
    ${PROJECT_SOURCE_DIR}/platform/backend/x11/Settings.cpp
)
target_include_directories(fuzz-desktop-settings PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(fuzz-desktop-settings PRIVATE -fsanitize=fuzzer)
