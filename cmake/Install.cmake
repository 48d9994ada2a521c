# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place: the programs, the libraries with their
# public headers, a CMake package (find_package(NimboCheck CONFIG)) and a
# pkg-config file, both of which work wherever the installed tree is moved.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The installed libraries, lowest layer first, each as target=name: the
# library is NimboCheck::<name> in the CMake package (and in this build, as an
# alias) and libnimbo-<name> on disk. Adding a library is one line here.
set(NIMBO_INSTALLED_LIBRARIES
    common=common
    platform_gfx=gfx
    platform_backend=backend
    backend_accessibility=accessibility
    backend_headless=headless
    backend_x11=x11
    platform_window=window
    platform_win32=win32
    forms=forms
    vcl=vcl
    controls=controls
)

# Headers keep their paths from the top of the tree below this folder, so
# that "controls/NimboCheck.h" is included the same way inside and outside.
set(NIMBO_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/nimbocheck)
set(NIMBO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NimboCheck)

# Below 1.0 every minor release may change the binary interface, so the
# shared libraries' version and the package's compatibility follow the minor
# number until then.
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(NIMBO_SOVERSION 0.${PROJECT_VERSION_MINOR})
    set(NIMBO_COMPATIBILITY SameMinorVersion)
else()
    set(NIMBO_SOVERSION ${PROJECT_VERSION_MAJOR})
    set(NIMBO_COMPATIBILITY SameMajorVersion)
endif()

# Installed programs and libraries find the project's shared libraries
# relative to themselves, so a moved installation still runs. A packager who
# installs into the system's library folder turns this off with
# -DCMAKE_SKIP_INSTALL_RPATH=ON (or sets CMAKE_INSTALL_RPATH).
set(NIMBO_SET_RPATH OFF)
if(BUILD_SHARED_LIBS AND NOT DEFINED CMAKE_INSTALL_RPATH AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(NIMBO_SET_RPATH ON)
endif()

# Everything that is installed, built by one target: a build that is made only
# to be installed (as the installation test makes one) builds this alone.
add_custom_target(nimbo-installed)

# The package name of an installed library target, or nothing.
function(nimbo_export_name target out)
    set(${out} "" PARENT_SCOPE)
    foreach(entry ${NIMBO_INSTALLED_LIBRARIES})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 entryTarget)
        if(entryTarget STREQUAL target)
            list(GET pair 1 name)
            set(${out} ${name} PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# Called by nimbo_library for each installed library as it is made.
function(nimbo_prepare_installed_library target name)
    add_library(NimboCheck::${name} ALIAS ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_compile_features(${target} INTERFACE cxx_std_20)
        return()
    endif()
    # A program that uses the headers must compile them as C++20 too.
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME nimbo-${name}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${NIMBO_SOVERSION})
    if(type STREQUAL "SHARED_LIBRARY")
        if(NIMBO_SET_RPATH)
            set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
        endif()
        # Every symbol a shared library uses must come from what it links,
        # which holds the layers to their declared dependencies. The
        # sanitizers' run-time, which clang leaves to the program, is the
        # exception.
        if(NOT NIMBO_SANITIZE)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()

# Links a program or module with the static C++ library when
# NIMBO_STATIC_CXX_RUNTIME asks for it and nothing shared of ours needs the
# shared one. The sanitizers' run-time replaces the C++ library's allocation
# functions and wants the shared library. The unwinder (libgcc_s) stays
# shared, so that exceptions keep one unwinder in the process.
function(nimbo_link_cxx_runtime target)
    if(NIMBO_STATIC_CXX_RUNTIME AND NOT BUILD_SHARED_LIBS AND NOT NIMBO_SANITIZE)
        target_link_options(${target} PRIVATE -static-libstdc++)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            # A module shows only its entry point, not the library inside it.
            target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
        endif()
    endif()
endfunction()

# Installs a program into bin/, finding the project's shared libraries from there.
function(nimbo_install_program target)
    nimbo_link_cxx_runtime(${target})
    if(NIMBO_SET_RPATH)
        file(RELATIVE_PATH toLibraries /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${toLibraries}")
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(nimbo-installed ${target})
endfunction()

# Installs a module the programs load at run time (the accessibility
# bridge). A program looks for it beside itself, then in ../lib/nimbocheck,
# then in ../lib (platform/backend/atspi/ServiceLoader.cpp); programs are
# installed in bin/, so modules go to lib/nimbocheck whatever the library
# folder is (lib/<triplet> under /usr), and move with the tree.
set(NIMBO_MODULE_DIR lib/nimbocheck)
function(nimbo_install_module target)
    nimbo_link_cxx_runtime(${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${NIMBO_MODULE_DIR})
    add_dependencies(nimbo-installed ${target})
endfunction()

# Turns an scdoc page (name.1.scd) into a manual page and installs it in the
# section its name ends with.
function(nimbo_add_manpage source)
    if(NOT NIMBO_MANPAGES)
        return()
    endif()
    find_program(NIMBO_SCDOC scdoc)
    if(NOT NIMBO_SCDOC)
        message(FATAL_ERROR "scdoc makes the manual pages: install it (scripts/install-deps does) "
            "or configure with -DNIMBO_MANPAGES=OFF")
    endif()
    get_filename_component(page ${source} NAME_WLE)
    string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${page})
    set(output ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${NIMBO_SCDOC} ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${output}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        COMMENT "Writing the manual page ${page}"
        VERBATIM)
    add_custom_target(manpage-${page} ALL DEPENDS ${output})
    add_dependencies(nimbo-installed manpage-${page})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# The install rules of the libraries, the CMake package and the pkg-config
# file; called once every folder has made its targets.
function(nimbo_install_libraries)
    set(targets "")
    set(linkFlags "")
    foreach(entry ${NIMBO_INSTALLED_LIBRARIES})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 target)
        list(GET pair 1 name)
        list(APPEND targets ${target})
        get_target_property(type ${target} TYPE)
        # Highest layer first, as a static link needs them.
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            set(linkFlags "-lnimbo-${name} ${linkFlags}")
        endif()
    endforeach()
    string(STRIP "${linkFlags}" linkFlags)
    add_dependencies(nimbo-installed ${targets})

    install(TARGETS ${targets}
        EXPORT NimboCheckTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILE_SET HEADERS DESTINATION ${NIMBO_INCLUDE_DIR}
        INCLUDES DESTINATION ${NIMBO_INCLUDE_DIR})
    install(EXPORT NimboCheckTargets
        NAMESPACE NimboCheck::
        DESTINATION ${NIMBO_PACKAGE_DIR})

    set(NIMBO_STATIC_LIBRARIES ON)
    if(BUILD_SHARED_LIBS)
        set(NIMBO_STATIC_LIBRARIES OFF)
    endif()
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NimboCheckConfig.cmake.in
        ${PROJECT_BINARY_DIR}/package/NimboCheckConfig.cmake
        INSTALL_DESTINATION ${NIMBO_PACKAGE_DIR})
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/NimboCheckConfigVersion.cmake
        VERSION ${PROJECT_VERSION}
        COMPATIBILITY ${NIMBO_COMPATIBILITY})
    install(FILES
        ${PROJECT_BINARY_DIR}/package/NimboCheckConfig.cmake
        ${PROJECT_BINARY_DIR}/package/NimboCheckConfigVersion.cmake
        DESTINATION ${NIMBO_PACKAGE_DIR})

    # pkg-config: the prefix is found from the file's own folder, as many
    # levels up as the library folder is deep (lib/pkgconfig, or
    # lib/<triplet>/pkgconfig under /usr), so it follows the tree wherever
    # it is installed or moved. A library folder given as an absolute path
    # cannot move, and is written as it is.
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
        set(NIMBO_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
        set(NIMBO_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
        set(NIMBO_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR}/nimbocheck)
    else()
        file(RELATIVE_PATH up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
        string(REGEX REPLACE "/$" "" up "${up}")
        set(NIMBO_PC_PREFIX "\${pcfiledir}/${up}")
        set(NIMBO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
        set(NIMBO_PC_INCLUDEDIR "\${prefix}/${NIMBO_INCLUDE_DIR}")
    endif()
    set(NIMBO_PC_LIBS ${linkFlags})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/nimbocheck.pc.in ${PROJECT_BINARY_DIR}/package/nimbocheck.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/package/nimbocheck.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

    # The licence and the changes, where a distribution's documentation is.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbocheck)
endfunction()
