# SPDX-License-Identifier: MIT
# Presenting to a real X server: a full frame with and without shared memory,
# and one overlay update in each blending mode. Needs a display; without one
# every benchmark reports that it was skipped. bench/x11.sh runs it under a
# private Xvfb, with and without a compositor.
add_executable(bench-x11 ${CMAKE_CURRENT_SOURCE_DIR}/X11Bench.cpp)
target_link_libraries(bench-x11 PRIVATE backend_x11 benchmark::benchmark_main)
