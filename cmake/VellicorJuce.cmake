# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles the JUCE modules exactly once into one static library that every
# target of the project links. The modules are linked PRIVATE (so their sources
# are compiled here and nowhere else) and their include directories and
# compile definitions are re-exported to whoever links vellicor_juce.

# Debian's JUCE carries no bundled codecs: the system libraries stand in.
pkg_check_modules(VELLICOR_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg libcurl)

add_library(vellicor_juce STATIC)

target_link_libraries(vellicor_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::VELLICOR_SYSLIBS
        Threads::Threads
        ${CMAKE_DL_LIBS})

target_compile_definitions(vellicor_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_XRANDR=1
        # Assertions and the leak detector stay on in optimised builds, so the
        # tests (which fail on their output) catch them whatever the build type.
        JUCE_LOG_ASSERTIONS=1
        JUCE_CHECK_MEMORY_LEAKS=1
    INTERFACE
        $<TARGET_PROPERTY:vellicor_juce,COMPILE_DEFINITIONS>)

target_include_directories(vellicor_juce
    INTERFACE
        $<TARGET_PROPERTY:vellicor_juce,INCLUDE_DIRECTORIES>)

# The plugin tests host the built VST3 bundle through JUCE's own VST3 hosting.
# Only this one module source is compiled with it, so every other target's
# flags stay as they are; whoever declares or uses VST3PluginFormat defines
# JUCE_PLUGINHOST_VST3=1 for itself (the plugin's VST3 wrapper does too, so
# that it takes the VST3 SDK's implementation from here rather than twice).
set_source_files_properties(
    "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_PLUGINHOST_VST3=1)

# The module sources are third-party code: keep their warnings out of our logs.
set_target_properties(vellicor_juce PROPERTIES UNITY_BUILD OFF)
target_compile_options(vellicor_juce PRIVATE -w)
