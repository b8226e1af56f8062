# The plug-in itself: one shared-code target (our sources and the framework, compiled once)
# that the format wrappers, the tests and the benchmarks all link.

set(PALLASTRA_FORMATS VST3)

set(PALLASTRA_AAX_SDK_PATH "" CACHE PATH "Path to the AAX SDK; AAX is built on Windows only when this is set")
if(WIN32 AND PALLASTRA_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${PALLASTRA_AAX_SDK_PATH}")
    list(APPEND PALLASTRA_FORMATS AAX)
endif()

set(PALLASTRA_COMPANY_WEBSITE "https://brindlewick.example/pallastra" CACHE STRING "Maker's web address")
set(PALLASTRA_COMPANY_EMAIL "support@brindlewick.example" CACHE STRING "Maker's support e-mail")

juce_add_plugin(Pallastra
    PRODUCT_NAME "Pallastra"
    DESCRIPTION "Pallastra"
    COMPANY_NAME "Brindlewick"
    COMPANY_WEBSITE "${PALLASTRA_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${PALLASTRA_COMPANY_EMAIL}"
    BUNDLE_ID "com.Brindlewick.Pallastra"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE BWK2
    PLUGIN_CODE BWK2
    FORMATS ${PALLASTRA_FORMATS}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    VST_NUM_MIDI_INS 16
    VST_NUM_MIDI_OUTS 16
    AAX_IDENTIFIER "com.Brindlewick.Pallastra"
    AAX_CATEGORY AAX_ePlugInCategory_SWGenerators
    HARDENED_RUNTIME_ENABLED TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE PALLASTRA_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/presets/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp")
target_sources(Pallastra PRIVATE ${PALLASTRA_SOURCES})

# The voice's wide kernels are compiled for AVX2 and FMA, and only they; the voice picks them
# at run time on processors that have those instructions (engine/voice/VoiceKernels.cpp).
if(MSVC)
    set(_wide_kernel_flags "/arch:AVX2")
else()
    set(_wide_kernel_flags "-mavx2;-mfma")
endif()
set_source_files_properties("${PROJECT_SOURCE_DIR}/engine/voice/VoiceKernelsWide.cpp"
    TARGET_DIRECTORY Pallastra PROPERTIES COMPILE_OPTIONS "${_wide_kernel_flags}")
# The kernels take no precompiled header: the framework's inline functions compiled with AVX2
# in the wide one could be the copy the linker keeps for every caller, and both stay free of
# the framework's static initialisers.
set_source_files_properties("${PROJECT_SOURCE_DIR}/engine/voice/VoiceKernelsWide.cpp"
    "${PROJECT_SOURCE_DIR}/engine/voice/VoiceKernelsBaseline.cpp"
    TARGET_DIRECTORY Pallastra PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
pallastra_precompile_headers(Pallastra ${PALLASTRA_FRAMEWORK_HEADERS})
target_include_directories(Pallastra PUBLIC "${PROJECT_SOURCE_DIR}")
pallastra_warnings(Pallastra)

# Public, so tests and benchmarks see the framework configured exactly as the plug-in does.
target_compile_definitions(Pallastra PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Debian's framework carries no FLAC or Vorbis sources: link the system codecs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PALLASTRA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

target_link_libraries(Pallastra
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_core
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
    PUBLIC
        PkgConfig::PALLASTRA_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The widget module is the slowest file of a cold build and is not on the audio path.
get_target_property(_gui_basics_dir juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties("${_gui_basics_dir}/juce_gui_basics/juce_gui_basics.cpp"
    TARGET_DIRECTORY Pallastra PROPERTIES COMPILE_OPTIONS "-O1")

if(PALLASTRA_SANITIZER STREQUAL "fuzzer")
    # The framework's GIF reader starts every picture by copying two bytes from just before its
    # own block buffer (inside the same object, and skipped at once); the array bounds check
    # would stop on every GIF. The address sanitizer still watches that module.
    get_target_property(_graphics_dir juce::juce_graphics INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties("${_graphics_dir}/juce_graphics/juce_graphics.cpp"
        TARGET_DIRECTORY Pallastra PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

# Targets that consume the shared code directly (tests, benchmarks, fuzzers) call this:
# it links the compiled code and sees the same framework headers and settings.
function(pallastra_link_shared_code target)
    target_link_libraries(${target} PRIVATE Pallastra)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Pallastra,INCLUDE_DIRECTORIES>)
endfunction()

# Embedded resources: every image, font, logo and factory preset under resources/, looked up
# at run time by the framework's resource names (file name with "." turned into "_").
file(GLOB_RECURSE PALLASTRA_RESOURCE_FILES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/resources/*.png"
    "${PROJECT_SOURCE_DIR}/resources/*.svg"
    "${PROJECT_SOURCE_DIR}/resources/*.ttf"
    "${PROJECT_SOURCE_DIR}/resources/*.json")
if(PALLASTRA_RESOURCE_FILES)
    juce_add_binary_data(PallastraResources HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${PALLASTRA_RESOURCE_FILES})
    set_target_properties(PallastraResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # The framework's rule watches only the list of names; a changed file must rebuild it too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_PallastraResources/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${PALLASTRA_RESOURCE_FILES})
    target_link_libraries(Pallastra PUBLIC PallastraResources)
endif()
