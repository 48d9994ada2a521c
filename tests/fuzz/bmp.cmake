# SPDX-License-Identifier: MIT
# The BMP decoder under libFuzzer: any bytes give a bitmap or a gfx::Error,
# and a decoded bitmap survives writing and reading back unchanged.
# NOTE: the decoder's sources are compiled into the fuzzer itself rather than
# taken from platform_gfx, which is built before the fuzzing flags are set
# and so would carry neither coverage nor sanitizer instrumentation.
add_executable(fuzz-bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/FuzzBmp.cpp
    ${PROJECT_SOURCE_DIR}/platform/gfx/Bmp.cpp
    ${PROJECT_SOURCE_DIR}/platform/gfx/Bitmap.cpp
)
target_include_directories(fuzz-bmp PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(fuzz-bmp PRIVATE -fsanitize=fuzzer)
