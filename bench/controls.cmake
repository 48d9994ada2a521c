# SPDX-License-Identifier: MIT
# The check control and the demo form on the headless backend: paints, the
# ticks and whole courses of the hover fade and the pulse, and reading the
# demo's stored form, which is embedded here as the program embeds it.
add_executable(bench-controls ${CMAKE_CURRENT_SOURCE_DIR}/ControlsBench.cpp)
target_link_libraries(bench-controls PRIVATE demo_form backend_headless benchmark::benchmark_main)
nimbo_add_demo_resources(bench-controls)
