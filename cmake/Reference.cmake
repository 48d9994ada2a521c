# SPDX-License-Identifier: MIT
# The API reference: doxygen over the installed headers of the libraries a
# programmer calls, built with the rest and installed beside the guide. The
# Doxyfile is docs/Doxyfile.in; cmake/RunDoxygen.cmake runs it.
#
# Doxygen passes over an undocumented name silently when the header it is in
# carries no "/// @file" comment of its own, so the run refuses such a
# header: only then does every undocumented public name warn.

# Configures the reference of the given libraries' public headers; called
# once every folder has made its targets.
function(nimbo_add_reference)
    if(NOT NIMBO_REFERENCE)
        return()
    endif()
    find_program(NIMBO_DOXYGEN doxygen)
    if(NOT NIMBO_DOXYGEN)
        message(FATAL_ERROR "doxygen makes the API reference: install it (scripts/install-deps does) "
            "or configure with -DNIMBO_REFERENCE=OFF")
    endif()

    set(headers "")
    foreach(library ${ARGN})
        get_target_property(set ${library} HEADER_SET)
        list(APPEND headers ${set})
    endforeach()
    list(SORT headers)
    set(pages ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/guide.md)

    set(NIMBO_REFERENCE_DIR ${CMAKE_BINARY_DIR}/reference)
    list(JOIN headers " " input)
    list(JOIN pages " " pageInput)
    set(NIMBO_REFERENCE_INPUT "${input} ${pageInput}")
    # As with the compilers: a new doxygen's new warning stops only the
    # builds that ask for warnings to be errors.
    set(NIMBO_REFERENCE_WARN_AS_ERROR NO)
    if(NIMBO_WERROR)
        set(NIMBO_REFERENCE_WARN_AS_ERROR FAIL_ON_WARNINGS)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${NIMBO_REFERENCE_DIR}/Doxyfile @ONLY)
    list(JOIN headers "\n" headerLines)
    file(WRITE ${NIMBO_REFERENCE_DIR}/headers.txt "${headerLines}\n")

    set(stamp ${NIMBO_REFERENCE_DIR}/html.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${NIMBO_DOXYGEN} -DDIR=${NIMBO_REFERENCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/RunDoxygen.cmake
        DEPENDS ${headers} ${pages} ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in
            ${PROJECT_SOURCE_DIR}/cmake/RunDoxygen.cmake ${NIMBO_REFERENCE_DIR}/Doxyfile
        COMMENT "Writing the API reference"
        VERBATIM)
    add_custom_target(docs ALL DEPENDS ${stamp})
    add_dependencies(nimbo-installed docs)
    install(DIRECTORY ${NIMBO_REFERENCE_DIR}/html/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbocheck/reference)
endfunction()
