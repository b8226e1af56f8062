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
    # the cache. The precompiled headers need the other three: a header is compiled just before
    # the units that use it, and its defines are hashed with them. The base folder lets
    # checkouts in different places share cached objects, and leaving the build folder out of
    # the hash lets the sanitizer builds (with debug info) share them too.
    set(_ccache_env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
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

# Precompiled framework headers. Every unit of the tests, tools and benchmarks includes the large
# module headers (and gtest); parsing them once per target instead of once per unit is most of a
# cold build. The framework's own module units configure the headers themselves, so they never
# take a precompiled header.
function(pallastra_skip_precompiled_headers_for_framework target)
    get_property(_modules GLOBAL PROPERTY _juce_module_names)
    foreach(_module IN LISTS _modules)
        get_target_property(_sources ${_module} INTERFACE_JUCE_MODULE_SOURCES)
        if(_sources)
            set_source_files_properties(${_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
    if(TARGET juce_audio_plugin_client_utils)
        get_target_property(_utils juce_audio_plugin_client_utils INTERFACE_SOURCES)
        set_source_files_properties(${_utils} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Clang stamps a precompiled header with its inputs' times, so one restored from the cache
# would be refused; without the stamp it is checked by size and content only.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()

# The framework headers of the shared code, for the targets that link it.
set(PALLASTRA_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)

# pallastra_precompile_headers(target header...)
function(pallastra_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    pallastra_skip_precompiled_headers_for_framework(${target})
endfunction()

# Executables of the shared code share one precompiled header per set of flags (GCC takes one
# only with the same defines): the tests' serves the window tests; the first of the benchmarks
# and tools compiles one for the others.
function(pallastra_share_test_headers target)
    target_precompile_headers(${target} REUSE_FROM pallastra_tests)
    pallastra_skip_precompiled_headers_for_framework(${target})
endfunction()

function(pallastra_share_tool_headers target)
    get_property(_owner GLOBAL PROPERTY PALLASTRA_TOOL_HEADERS_OWNER)
    if(_owner)
        target_precompile_headers(${target} REUSE_FROM ${_owner})
        pallastra_skip_precompiled_headers_for_framework(${target})
    else()
        pallastra_precompile_headers(${target} ${PALLASTRA_FRAMEWORK_HEADERS})
        set_property(GLOBAL PROPERTY PALLASTRA_TOOL_HEADERS_OWNER ${target})
    endif()
endfunction()
