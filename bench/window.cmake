# SPDX-License-Identifier: MIT
# The message machinery on the headless backend: a sent message's round trip
# through a window procedure, posting and dispatching, and a timer tick.
add_executable(bench-window ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
target_link_libraries(bench-window PRIVATE platform_win32 backend_headless benchmark::benchmark_main)
