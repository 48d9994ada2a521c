# SPDX-License-Identifier: MIT
# Runs one sample program of the guide with an empty cache folder of its own,
# as every test runs: a program that draws text keeps the faces it found in
# the user's cache folder, and a sample must not depend on what ran before it
# nor leave anything there.
#
#   cmake -DSAMPLE=program -DCACHE=folder [-DARGUMENTS=a;b] -P run-sample.cmake
file(REMOVE_RECURSE "${CACHE}")
file(MAKE_DIRECTORY "${CACHE}")
set(ENV{XDG_CACHE_HOME} "${CACHE}")
execute_process(COMMAND "${SAMPLE}" ${ARGUMENTS} RESULT_VARIABLE result)
file(REMOVE_RECURSE "${CACHE}")
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "${SAMPLE} ended with ${result}")
endif()
