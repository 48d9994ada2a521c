# SPDX-License-Identifier: MIT
# The pixel kernels, each beside a memset or memcpy of the same bytes. Every
# bench/Gfx*Bench.cpp joins this one program, so more pixel and text
# measurements need no edit here.
file(GLOB gfx_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Gfx*Bench.cpp)
add_executable(bench-gfx ${gfx_bench_sources})
target_link_libraries(bench-gfx PRIVATE platform_gfx benchmark::benchmark_main)
