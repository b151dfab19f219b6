# JUCE's modules, compiled once into one static library that every deliverable,
# test and benchmark links. Debian's JUCE ships without the bundled codecs and
# image libraries, so those come from the system through pkg-config.

pkg_check_modules(VARNEL_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib fftw3f)

add_library(varnel_juce STATIC)

target_link_libraries(varnel_juce
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::VARNEL_SYSTEM_LIBS)

target_compile_definitions(varnel_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="Varnel"
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers see the modules' headers and the settings above, never their sources.
target_include_directories(varnel_juce
    INTERFACE $<TARGET_PROPERTY:varnel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(varnel_juce
    INTERFACE $<TARGET_PROPERTY:varnel_juce,COMPILE_DEFINITIONS>)
