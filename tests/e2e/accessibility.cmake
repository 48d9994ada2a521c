# SPDX-License-Identifier: MIT
# End-to-end tests of what assistive technology sees of the demo: the
# program under Xvfb and openbox inside a session bus of its own
# (dbus-run-session), which starts the accessibility bus of at-spi2-core on
# demand, read and driven by pyatspi; and the program with no bus at all.
add_test(NAME e2e-demo-accessibility
    COMMAND dbus-run-session -- bash ${CMAKE_CURRENT_SOURCE_DIR}/demo-accessibility.sh
        $<TARGET_FILE_DIR:nimbo-demo> ${NIMBO_DEMO_DIR}/skins)
set_tests_properties(e2e-demo-accessibility PROPERTIES LABELS e2e TIMEOUT 180)

add_test(NAME e2e-demo-no-bus
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo-no-bus.sh $<TARGET_FILE_DIR:nimbo-demo> ${NIMBO_DEMO_DIR}/skins)
set_tests_properties(e2e-demo-no-bus PROPERTIES LABELS e2e TIMEOUT 120)
