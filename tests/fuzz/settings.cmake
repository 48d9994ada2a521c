# The desktop settings parsers under libFuzzer: any bytes as an XSETTINGS
# property and as a resource string give settings within their ranges, or
# nothing, and never a read out of bounds.
add_executable(fuzz-desktop-settings
    ${CMAKE_CURRENT_SOURCE_DIR}/FuzzDesktopSettings.cpp
    ${PROJECT_SOURCE_DIR}/platform/backend/x11/Settings.cpp
)
target_include_directories(fuzz-desktop-settings PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(fuzz-desktop-settings PRIVATE -fsanitize=fuzzer)
