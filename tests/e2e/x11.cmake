# SPDX-License-Identifier: MIT
# End-to-end tests of the X11 backend: a probe program opens real windows
# through the backend interface under Xvfb (with openbox, without a window
# manager, with and without a compositor), and bash scripts drive it with
# xdotool and inspect it with xprop, xwininfo and screenshots.
add_executable(e2e-x11-probe ${CMAKE_CURRENT_SOURCE_DIR}/X11Probe.cpp)
target_link_libraries(e2e-x11-probe PRIVATE backend_x11 Threads::Threads)

foreach(script window input overlay overlay-565 close manager)
    add_test(NAME e2e-x11-${script}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/x11-${script}.sh $<TARGET_FILE:e2e-x11-probe>)
    set_tests_properties(e2e-x11-${script} PROPERTIES LABELS e2e TIMEOUT 90)
endforeach()

# The smoke tests of tests/platform/backend/x11, which need a display.
add_test(NAME e2e-x11-smoke
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/x11-smoke.sh $<TARGET_FILE:x11-smoke-tests>)
set_tests_properties(e2e-x11-smoke PROPERTIES LABELS e2e TIMEOUT 90)
