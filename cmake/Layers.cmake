# SPDX-License-Identifier: MIT
# Every folder of the tree is one library. The include root is the top of the
# tree, so a header from a higher layer would still be found by the compiler;
# the "layering" test (scripts/check-layers) turns such an include into a
# failure, and linking only downwards keeps the symbols honest.
#
#   nimbo_library(name SOURCES ... [HEADERS ...] [PRIVATE_HEADERS ...]
#                 [PUBLIC ...] [PRIVATE ...])
#
# HEADERS are the library's public headers, by default every .h file of the
# folder but those named in PRIVATE_HEADERS and those whose name ends in
# "Internal.h". A library named in NIMBO_INSTALLED_LIBRARIES (cmake/Install.cmake)
# is shared or static as BUILD_SHARED_LIBS says and is installed with its
# public headers; any other library is static and stays in the build.
# The libraries' own sources are held to stricter warnings than the tests,
# which lean on literals and conversions freely.
set(NIMBO_LIBRARY_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wsuggest-override -Wmissing-declarations)

function(nimbo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;PRIVATE_HEADERS;PUBLIC;PRIVATE" ${ARGN})
    nimbo_export_name(${name} exportName)
    if(exportName)
        add_library(${name} ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_compile_options(${name} PRIVATE ${NIMBO_LIBRARY_WARNINGS})
    _nimbo_public_headers(headers "${ARG_HEADERS}" "${ARG_PRIVATE_HEADERS}")
    target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    if(ARG_PUBLIC)
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC})
    endif()
    if(ARG_PRIVATE)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
    endif()
    if(exportName)
        nimbo_prepare_installed_library(${name} ${exportName})
    endif()
endfunction()

# A folder library built from every .cpp file in the folder (new files are
# picked up without editing the build), an interface library while the folder
# holds headers only.
function(nimbo_folder_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;PRIVATE_HEADERS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        nimbo_library(${name} SOURCES ${sources} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE}
            PRIVATE_HEADERS ${ARG_PRIVATE_HEADERS})
        return()
    endif()
    add_library(${name} INTERFACE)
    _nimbo_public_headers(headers "" "${ARG_PRIVATE_HEADERS}")
    target_sources(${name} INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    if(ARG_PUBLIC)
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
    endif()
    nimbo_export_name(${name} exportName)
    if(exportName)
        nimbo_prepare_installed_library(${name} ${exportName})
    endif()
endfunction()

# The headers given, or every .h file of the current folder but the private ones.
function(_nimbo_public_headers out given private)
    if(given)
        set(${out} ${given} PARENT_SCOPE)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER headers EXCLUDE REGEX "Internal\\.h$")
    foreach(header ${private})
        list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
    set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Includes every *.cmake file of the current folder, in name order, so that
# separate pieces of work can each add their own programs without sharing a file.
macro(nimbo_include_pieces)
    file(GLOB _nimbo_pieces CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    list(SORT _nimbo_pieces)
    foreach(_piece ${_nimbo_pieces})
        include(${_piece})
    endforeach()
endmacro()
