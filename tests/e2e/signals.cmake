# SPDX-License-Identifier: MIT
# End-to-end tests of the demo's end by a signal (SIGTERM, SIGINT, SIGHUP)
# under Xvfb and openbox, and of its error box as a dialog of its form.
# Besides the real program they use a build that shows its error box over
# the running form:
#   e2e-demo-error   an error escapes the first idle time once the form is up.
add_executable(e2e-demo-error
    ${PROJECT_SOURCE_DIR}/demo/main.cpp ${PROJECT_SOURCE_DIR}/demo/Program.cpp ${PROJECT_SOURCE_DIR}/demo/Unit1.cpp)
target_compile_definitions(e2e-demo-error PRIVATE NIMBO_DEMO_ERROR_WHEN_SHOWN)
target_link_libraries(e2e-demo-error PRIVATE controls backend_x11)
nimbo_add_demo_resources(e2e-demo-error)

add_test(NAME e2e-demo-signals
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo-signals.sh $<TARGET_FILE_DIR:nimbo-demo> ${NIMBO_DEMO_DIR}/skins)
set_tests_properties(e2e-demo-signals PROPERTIES LABELS e2e TIMEOUT 180)
