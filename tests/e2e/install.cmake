# SPDX-License-Identifier: MIT
# The installation, of a static and of a shared build: the files in place, the
# desktop files through their validators, the manual pages rendered, and the
# example program of examples/ built against the installed tree by CMake and by
# pkg-config and run. This build is installed as it is; the other kind is
# configured and built by the test itself in its own folder (only what is
# installed, reusing the compiler cache), so both kinds are proven whichever
# this build is.
if(BUILD_SHARED_LIBS)
    set(nimbo_this_kind shared)
    set(nimbo_other_kind static)
else()
    set(nimbo_this_kind static)
    set(nimbo_other_kind shared)
endif()
set(nimbo_install_environment
    NIMBO_CC=${CMAKE_C_COMPILER}
    NIMBO_CXX=${CMAKE_CXX_COMPILER}
    NIMBO_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    NIMBO_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    NIMBO_SANITIZE=${NIMBO_SANITIZE}
    NIMBO_WERROR=${NIMBO_WERROR})
foreach(kind ${nimbo_this_kind} ${nimbo_other_kind})
    set(build ${CMAKE_BINARY_DIR})
    if(kind STREQUAL nimbo_other_kind)
        set(build configure)
    endif()
    add_test(NAME e2e-install-${kind}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install.sh ${kind} ${build} ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/install-test/${kind} ${PROJECT_VERSION})
    set_tests_properties(e2e-install-${kind} PROPERTIES
        LABELS e2e
        TIMEOUT 3600
        ENVIRONMENT "${nimbo_install_environment}")
endforeach()
