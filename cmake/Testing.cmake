include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "")
    add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(library gtest gtest_main gmock)
        target_compile_options(${library} PRIVATE -w)
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()

# zcs_add_test(<name> SOURCES <file>... [DEPENDS <target>...] [MODULES <module>...])
#
# A GoogleTest program; each case runs in a process of its own. For each of MODULES, which the tests load at run
# time, the macro MODULE_<module> holds the path of the built file.
function(zcs_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;MODULES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main Threads::Threads)
    foreach(module IN LISTS ARG_MODULES)
        add_dependencies(${name} ${module})
        target_compile_definitions(${name} PRIVATE MODULE_${module}="$<TARGET_FILE:${module}>")
    endforeach()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# zcs_add_python_test(<name> <script> [ENVIRONMENT <NAME=value>...] [FIXTURES <fixture>...])
#
# A unittest script, run by the Python that Debian's protocol clients are installed for. ZCS_EMULATOR holds the
# words that go before a program of this build to run it, and PYTHONPATH the source root and the tests' shared modules.
function(zcs_add_python_test name script)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT;FIXTURES" ${ARGN})
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    add_test(NAME ${name} COMMAND /usr/bin/python3 -B ${CMAKE_CURRENT_SOURCE_DIR}/${script})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "ZCS_EMULATOR=${emulator};PYTHONPATH=${PROJECT_SOURCE_DIR}:${PROJECT_SOURCE_DIR}/tests/support;${ARG_ENVIRONMENT}"
        FIXTURES_REQUIRED "${ARG_FIXTURES}"
        TIMEOUT 600)
endfunction()
