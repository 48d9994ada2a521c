# Every folder of the tree is one library. The include root is the top of the
# tree, so a header from a higher layer would still be found by the compiler;
# the "layering" test (scripts/check-layers) turns such an include into a
# failure, and linking only downwards keeps the symbols honest.
function(nimbo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_PUBLIC)
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC})
    endif()
    if(ARG_PRIVATE)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
    endif()
endfunction()

# A folder library built from every .cpp file in the folder (new files are
# picked up without editing the build), an interface library while the folder
# holds headers only.
function(nimbo_folder_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        nimbo_library(${name} SOURCES ${sources} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        if(ARG_PUBLIC)
            target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
        endif()
    endif()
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
