# SPDX-License-Identifier: MIT
# Embedding files in a program as named resources. The generated sources go
# straight into the executable (not a library), so their registration at
# start-up is always linked in.

set(NIMBO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

# nimbo_add_resource(target NAME TFORM1 TYPE "#10" FILE path [DEPENDS ...])
function(nimbo_add_resource target)
    cmake_parse_arguments(ARG "" "NAME;TYPE;FILE" "DEPENDS" ${ARGN})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}_${ARG_NAME}.cpp)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_FILE} -DOUTPUT=${output} -DNAME=${ARG_NAME} -DTYPE=${ARG_TYPE}
            -P ${NIMBO_EMBED_SCRIPT}
        DEPENDS ${ARG_FILE} ${NIMBO_EMBED_SCRIPT} ${ARG_DEPENDS}
        COMMENT "Embedding ${ARG_NAME} in ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
    target_link_libraries(${target} PRIVATE platform_win32)
endfunction()

# nimbo_add_icon_resource(target NAME MAINICON FILE icon.ico [IMAGES a.png ...]):
# a group icon and its images (icon resources numbered from 1): those of the
# .ico file, then the PNG images at the sizes it lacks. During the build,
# skingen turns the PNG images of up to 64 x 64 pixels, the sizes a desktop
# asks for at the standard density, into uncompressed images, so that the
# program reads them without inflating anything; the larger ones, which only
# denser screens need, stay compressed and keep the program small.
function(nimbo_add_icon_resource target)
    cmake_parse_arguments(ARG "" "NAME;FILE" "IMAGES" ${ARGN})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}_${ARG_NAME}.cpp)
    set(extra "")
    string(REPLACE ";" "|" images "${ARG_IMAGES}")
    if(ARG_IMAGES)
        set(extra ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}_${ARG_NAME}_images.ico)
        add_custom_command(OUTPUT ${extra}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
            COMMAND skingen --icon ${extra} --largest 64 ${ARG_IMAGES}
            DEPENDS ${ARG_IMAGES} skingen
            COMMENT "Packing the images of the icon ${ARG_NAME} for ${target}"
            VERBATIM)
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_FILE} -DOUTPUT=${output} -DNAME=${ARG_NAME} -DTYPE=14 -DICON=1
            -DFIRST_ID=1 -DEXTRA=${extra} -DIMAGES=${images} -P ${NIMBO_EMBED_SCRIPT}
        DEPENDS ${ARG_FILE} ${extra} ${ARG_IMAGES} ${NIMBO_EMBED_SCRIPT}
        COMMENT "Embedding the icon ${ARG_NAME} in ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
    target_link_libraries(${target} PRIVATE platform_win32)
endfunction()

# nimbo_add_form_resource(target NAME TFORM1 TEXT form.dfm): the text form,
# turned into the binary stream by formconv during the build, as RCDATA.
function(nimbo_add_form_resource target)
    cmake_parse_arguments(ARG "" "NAME;TEXT" "" ${ARGN})
    set(binary ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}_${ARG_NAME}.bin)
    add_custom_command(OUTPUT ${binary}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
        COMMAND formconv ${ARG_TEXT} ${binary}
        DEPENDS ${ARG_TEXT} formconv
        COMMENT "Converting ${ARG_TEXT} to a binary form"
        VERBATIM)
    nimbo_add_resource(${target} NAME ${ARG_NAME} TYPE "#10" FILE ${binary} DEPENDS ${binary})
endfunction()
