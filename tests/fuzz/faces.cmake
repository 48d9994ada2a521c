# SPDX-License-Identifier: MIT
# The stored faces' parser under libFuzzer: any bytes in the store's place
# give no store, or one that is written and read back unchanged. The store's
# sources are compiled into the fuzzer, as for the other targets.
add_executable(fuzz-face-store
    ${CMAKE_CURRENT_SOURCE_DIR}/FuzzFaceStore.cpp
    ${PROJECT_SOURCE_DIR}/platform/gfx/FaceStore.cpp
    ${PROJECT_SOURCE_DIR}/platform/gfx/AtomicFile.cpp
    ${PROJECT_SOURCE_DIR}/platform/gfx/InputFile.cpp
)
target_include_directories(fuzz-face-store PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(fuzz-face-store PRIVATE -fsanitize=fuzzer)
