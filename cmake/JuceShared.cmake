# JUCE's modules compiled once into one static library. The plug-in, the Standalone,
# the tests and the tools all link this target; none of them compiles a module again.

pkg_check_modules(LMT_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

add_library(lmt_juce STATIC)

target_link_libraries(lmt_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::LMT_CODECS)

target_compile_definitions(lmt_juce
    PUBLIC
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# juce::dsp::FFT runs on FFTW (single precision, Debian's libfftw3-dev), which the
# analyser's transforms need to stay within their CPU budget at the highest resolutions;
# JUCE's own transform remains available with -DLMT_USE_FFTW=OFF.
option(LMT_USE_FFTW "Build juce::dsp::FFT on FFTW" ON)

if(LMT_USE_FFTW)
    pkg_check_modules(LMT_FFTW3F IMPORTED_TARGET fftw3f)

    if(NOT LMT_FFTW3F_FOUND)
        message(FATAL_ERROR
            "FFTW (single precision) was not found. Install it with scripts/setup.sh build "
            "(Debian package libfftw3-dev), or configure with -DLMT_USE_FFTW=OFF to build "
            "with JUCE's own, slower FFT.")
    endif()

    target_compile_definitions(lmt_juce PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
    target_link_libraries(lmt_juce PUBLIC PkgConfig::LMT_FFTW3F)
endif()

# Re-export what the modules need at compile time (include paths, module flags) to
# every target that links this library.
target_include_directories(lmt_juce INTERFACE
    $<TARGET_PROPERTY:lmt_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(lmt_juce INTERFACE
    $<TARGET_PROPERTY:lmt_juce,COMPILE_DEFINITIONS>)

set_target_properties(lmt_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
