# SPDX-License-Identifier: MIT
# The stored-form readers under libFuzzer: any bytes give a tree or a
# FormError, and a tree survives the writers and the other encoding.
# NOTE: the form format's sources are compiled into each fuzzer instead of
# taken from a library built before the fuzzing flags are set, which would
# carry no coverage or sanitizer instrumentation.
file(GLOB form_format_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/forms/*.cpp)
foreach(fuzzer binary text)
    string(TOUPPER ${fuzzer} first)
    string(SUBSTRING ${first} 0 1 first)
    string(SUBSTRING ${fuzzer} 1 -1 rest)
    add_executable(fuzz-${fuzzer}-form ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz${first}${rest}Form.cpp ${form_format_sources})
    target_include_directories(fuzz-${fuzzer}-form PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(fuzz-${fuzzer}-form PRIVATE -fsanitize=fuzzer)
endforeach()
