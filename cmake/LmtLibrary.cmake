# lmt_add_library(name GLOBS <patterns...> [EXCLUDE <files...>] [EXCLUDE_DIRS <folders...>]
#                 [DEPS <targets...>]):
# a static library of the sources matching the patterns (relative to the project root),
# linked against JUCE and the given libraries. EXCLUDE_DIRS leaves out folders that are
# libraries of their own.
function(lmt_add_library name)
    cmake_parse_arguments(ARG "" "" "GLOBS;EXCLUDE;EXCLUDE_DIRS;DEPS" ${ARGN})
    set(patterns)
    foreach(p IN LISTS ARG_GLOBS)
        list(APPEND patterns ${CMAKE_SOURCE_DIR}/${p})
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    foreach(e IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${e})
    endforeach()
    foreach(d IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${d}/")
    endforeach()
    if(NOT sources)
        # A subsystem with no sources yet still offers its include path and links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE lmt_juce ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC lmt_juce ${ARG_DEPS} PRIVATE lmt_warnings)
    set_target_properties(${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
endfunction()
