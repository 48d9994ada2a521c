# SPDX-License-Identifier: MIT
# Parsing stored forms into the plain tree: a demo-sized binary form (ten
# components, five of them with a 4 KB image) and the same form as text.
add_executable(bench-forms ${CMAKE_CURRENT_SOURCE_DIR}/FormBench.cpp)
target_link_libraries(bench-forms PRIVATE forms benchmark::benchmark_main)
