# SPDX-License-Identifier: MIT
# Writes the API reference in DIR/html with DOXYGEN and DIR/Doxyfile, after
# making sure that every header it reads (DIR/headers.txt) has a "/// @file"
# comment: doxygen does not warn about the undocumented names of a header
# without one. The old pages go first, so none of a removed name stays.
#
#   cmake -DDOXYGEN=doxygen -DDIR=build/reference -P RunDoxygen.cmake

file(STRINGS ${DIR}/headers.txt headers)
set(bare "")
foreach(header ${headers})
    file(STRINGS ${header} fileComment REGEX "^/// @file$")
    if(NOT fileComment)
        list(APPEND bare ${header})
    endif()
endforeach()
if(bare)
    list(JOIN bare "\n  " bare)
    message(FATAL_ERROR "These headers have no \"/// @file\" comment, so the reference would pass over "
        "their undocumented names without a warning:\n  ${bare}")
endif()

file(REMOVE_RECURSE ${DIR}/html)
file(REMOVE ${DIR}/html.stamp)
execute_process(COMMAND ${DOXYGEN} ${DIR}/Doxyfile
    WORKING_DIRECTORY ${DIR}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "doxygen failed: its warnings above name each undocumented or wrongly documented name")
endif()
file(TOUCH ${DIR}/html.stamp)
