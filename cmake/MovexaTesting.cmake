# movexa_add_tests(<folder-label> LIBS <libs...>)
# Every tst_*.cpp in the calling folder becomes one QtTest executable registered with CTest.
# Tests run offscreen with their own temporary HOME/XDG folders so that settings, caches and
# databases never touch the developer's own.
function(movexa_add_tests label)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB helper_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixture_*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/fixture_*.h)
    foreach(src ${test_sources})
        get_filename_component(name ${src} NAME_WE)
        set(target ${label}_${name})
        add_executable(${target} ${src} ${helper_sources})
        target_link_libraries(${target} PRIVATE movexa_options Qt6::Test movexa_test_support
            ${ARG_LIBS})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        # Window headers come generated from the libraries under test.
        set_target_properties(${target} PROPERTIES AUTOUIC OFF)
        add_test(NAME ${target} COMMAND ${CMAKE_COMMAND}
                 -DTEST_EXE=$<TARGET_FILE:${target}> -P ${PROJECT_SOURCE_DIR}/cmake/RunIsolated.cmake)
        set_tests_properties(${target} PROPERTIES TIMEOUT 300 LABELS ${label})
    endforeach()
endfunction()

# movexa_add_postgres_variants(<test target>...)
# The same tests once more with MOVEXA_TEST_DATABASE=postgresql (their database fixture then
# runs on a throwaway PostgreSQL server), label "postgres"; only where the server binaries are
# installed. Any test on the dispatcher's fixture can be run that way by setting the variable.
function(movexa_add_postgres_variants)
    file(GLOB server_binaries /usr/lib/postgresql/*/bin/pg_ctl)
    if(NOT server_binaries)
        return()
    endif()
    foreach(target ${ARGN})
        add_test(NAME ${target}_pg COMMAND ${CMAKE_COMMAND}
                 -DTEST_EXE=$<TARGET_FILE:${target}> -P ${PROJECT_SOURCE_DIR}/cmake/RunIsolated.cmake)
        set_tests_properties(${target}_pg PROPERTIES TIMEOUT 300 LABELS postgres
                             ENVIRONMENT MOVEXA_TEST_DATABASE=postgresql)
    endforeach()
endfunction()
