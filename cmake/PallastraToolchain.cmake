# Compiler setup shared by every target of the project.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(PALLASTRA_CCACHE ccache)
if(PALLASTRA_CCACHE)
    # The framework's core stamps __DATE__/__TIME__; without the sloppiness every build misses
    # the cache. The base folder lets checkouts in different places share cached objects, and
    # leaving the build folder out of the hash lets the sanitizer builds (with debug info) share
    # them too.
    set(_ccache_env CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_ccache_env} ${PALLASTRA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_ccache_env} ${PALLASTRA_CCACHE})
endif()

# One sanitizer configuration at a time, for the whole build (framework included):
# "thread" for the thread tests, "fuzzer" for the libFuzzer targets (address + undefined).
set(PALLASTRA_SANITIZER "" CACHE STRING "Sanitizer build: empty, thread or fuzzer")
if(PALLASTRA_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
elseif(PALLASTRA_SANITIZER STREQUAL "fuzzer")
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g -O1)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for our own sources only; the framework's headers are noisy under GCC 12.
function(pallastra_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
endfunction()
