set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

find_package(Threads REQUIRED)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Werror)

# Without 64-bit offsets a 32-bit readdir finds nothing on a 64-bit file system.
add_compile_definitions(_FILE_OFFSET_BITS=64)

if(ZCS_SANITIZE)
    add_compile_options(-fsanitize=${ZCS_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ZCS_SANITIZE})
    # The check of a virtual call's object reads its vtable only once a pipe has shown the memory readable, so in a
    # process that has run out of descriptors, as the tests make the server do, every virtual call is reported.
    if(ZCS_SANITIZE MATCHES undefined)
        add_compile_options(-fno-sanitize=vptr)
    endif()
endif()

if(ZCS_FUZZ)
    # A task's entry point is called through the operating system's untyped function pointer.
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function,vptr)
endif()
