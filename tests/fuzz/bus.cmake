# SPDX-License-Identifier: MIT
# The check of bus addresses from outside the program under libFuzzer: any
# bytes are accepted only as one plain local socket, never read out of
# bounds.
add_executable(fuzz-bus-address
    ${CMAKE_CURRENT_SOURCE_DIR}/FuzzBusAddress.cpp
    ${PROJECT_SOURCE_DIR}/platform/backend/atspi/BusChoice.cpp
)
target_include_directories(fuzz-bus-address PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(fuzz-bus-address PRIVATE -fsanitize=fuzzer)
