# SPDX-License-Identifier: MIT
# Whole-process measurements (bench/*.sh): the floor program that the demo's
# start-up and memory are compared with, and the outside observer that times
# a program's first pixels on the X server. Neither is named bench-*, so the
# benchmark runner does not take them for Google Benchmark programs.
pkg_check_modules(BENCH_PROCESS REQUIRED IMPORTED_TARGET x11 freetype2 fontconfig)

add_executable(floor-demo ${CMAKE_CURRENT_SOURCE_DIR}/floor.c)
target_link_libraries(floor-demo PRIVATE PkgConfig::BENCH_PROCESS)
set_target_properties(floor-demo PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

add_executable(first-pixels ${CMAKE_CURRENT_SOURCE_DIR}/firstpixels.c)
target_link_libraries(first-pixels PRIVATE PkgConfig::BENCH_PROCESS)
set_target_properties(first-pixels PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
