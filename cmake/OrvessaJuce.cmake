# Settings every JUCE-using target of the project shares. Debian's JUCE is
# de-bundled; curl, WebKit and GTK stay out of every build. A Debug build
# checks JUCE's assertions and writes each that fails through JUCE's logger
# ("JUCE Assertion failure in FILE:LINE"), where the test programs see it
# (tests/support/JuceAssertions.h).
set(ORVESSA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    $<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1>)

# orvessa_juce_library(<target> MODULES <juce modules...> [DEFINITIONS <defs...>])
# A static library that holds one compiled copy of the given JUCE modules for
# the project's own programs and tests (not for the plug-ins, which compile
# their own). Consumers get the include paths and definitions.
function(orvessa_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    set(mods)
    foreach(m IN LISTS ARG_MODULES)
        list(APPEND mods juce::${m})
    endforeach()
    target_link_libraries(${target}
        PRIVATE ${mods}
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${target}
        PUBLIC ${ORVESSA_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Debian's de-bundled JUCE decodes images with the system's libpng and
    # libjpeg, which it links only into targets made by its juce_add_*
    # functions.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()
