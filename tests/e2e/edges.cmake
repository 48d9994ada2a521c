# SPDX-License-Identifier: MIT
# The demo program where its surroundings are poor: no font at all, and
# clicks that come faster than any hand could send them. Same arguments as
# the other demo scripts: the programs, then the skin folder.
foreach(script fonts faces burst)
    add_test(NAME e2e-demo-${script}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo-${script}.sh
            $<TARGET_FILE_DIR:nimbo-demo> ${NIMBO_DEMO_DIR}/skins)
    set_tests_properties(e2e-demo-${script} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()
