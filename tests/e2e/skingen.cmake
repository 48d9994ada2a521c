# SPDX-License-Identifier: MIT
# The skin and icon generator's command line where its inputs are no images
# of a sane size.
add_test(NAME e2e-skingen-input
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/skingen.sh $<TARGET_FILE:skingen> ${PROJECT_SOURCE_DIR})
set_tests_properties(e2e-skingen-input PROPERTIES LABELS e2e)
