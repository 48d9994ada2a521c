# The BMP decoder under libFuzzer: any bytes give a bitmap or a gfx::Error,
# and a decoded bitmap survives writing and reading back unchanged.
add_executable(fuzz-bmp ${CMAKE_CURRENT_SOURCE_DIR}/FuzzBmp.cpp)
target_link_libraries(fuzz-bmp PRIVATE platform_gfx)
target_link_options(fuzz-bmp PRIVATE -fsanitize=fuzzer)
