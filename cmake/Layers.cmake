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
