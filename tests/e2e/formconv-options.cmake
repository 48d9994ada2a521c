# SPDX-License-Identifier: MIT
# formconv's command line as people and git use it: --help, --version, the
# exit statuses, --text, and formconv as git's text converter for forms.
add_test(NAME e2e-formconv-options
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/formconv-options.sh $<TARGET_FILE:formconv> ${PROJECT_SOURCE_DIR}
        ${PROJECT_VERSION})
set_tests_properties(e2e-formconv-options PROPERTIES LABELS e2e)
