find_package(GTest REQUIRED)
include(GoogleTest)

# orvessa_add_gtest(<target> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable whose cases CTest discovers one by one.
function(orvessa_add_gtest target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()
