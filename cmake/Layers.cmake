set(ZCS_SYSTEM_DIR c/ku-rt/system)

# Everything that is installed, without the tests.
add_custom_target(product)

function(_zcs_refuse_undefined_symbols target)
    # clang leaves its sanitizer runtime for the program to supply.
    if(NOT (ZCS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
endfunction()

# zcs_add_layer(<name> SOURCES <file>... [DEPENDS <target>...])
#
# A static library whose headers are included by their path from the source root. It is also linked whole, with
# nothing but what it names in DEPENDS, so that a call into any other layer fails the build.
function(zcs_add_layer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})

    set(empty ${PROJECT_BINARY_DIR}/empty.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "")
    add_library(${name}_alone MODULE ${empty})
    target_link_libraries(${name}_alone PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>)
    _zcs_refuse_undefined_symbols(${name}_alone)
endfunction()

# zcs_add_module(<name> SOURCES <file>... [DEPENDS <target>...] [TEST_ONLY])
#
# The loadable module <name>.out, installed in the system folder. Its public headers, if any, are in include/. It
# exports only what its code marks as visible.
function(zcs_add_module name)
    cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX .out INSTALL_RPATH $ORIGIN)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_include_directories(${name} PUBLIC include)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    target_link_options(${name} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/hidden.map)
    _zcs_refuse_undefined_symbols(${name})

    if(NOT ARG_TEST_ONLY)
        install(TARGETS ${name} LIBRARY DESTINATION ${ZCS_SYSTEM_DIR})
        add_dependencies(product ${name})
    endif()
endfunction()

# zcs_install_once(<file> <folder>)
#
# For a file that its user may edit: installing again keeps the one that is there.
function(zcs_install_once file folder)
    cmake_path(GET file FILENAME name)
    install(CODE "
        if(NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/${name}\")
            file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/${file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${folder}\")
        endif()")
endfunction()
