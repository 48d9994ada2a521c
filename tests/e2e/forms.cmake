# SPDX-License-Identifier: MIT
# The form converter as the build and people run it: every real form of the
# corpus through both encodings, damaged input, standard input and output.
add_test(NAME formconv-corpus
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/formconv.sh $<TARGET_FILE:formconv> ${PROJECT_SOURCE_DIR})
set_tests_properties(formconv-corpus PROPERTIES LABELS e2e)
