find_package(GTest REQUIRED)
include(GoogleTest)

# orvessa_gtest_cases(<target> [PROPERTIES <test properties...>])
# The tests of a GoogleTest executable: CTest discovers its cases and runs
# them one by one. In a cross build (Windows, under Wine: every run starts a
# Wine prefix of its own) CTest runs the executable once, all its cases in
# that run.
function(orvessa_gtest_cases target)
    cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target} COMMAND ${target})
        if(ARG_PROPERTIES)
            set_tests_properties(${target} PROPERTIES ${ARG_PROPERTIES})
        endif()
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
    endif()
endfunction()

# orvessa_add_gtest(<target> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable and its tests.
function(orvessa_add_gtest target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    orvessa_gtest_cases(${target} PROPERTIES ${ARG_PROPERTIES})
endfunction()
