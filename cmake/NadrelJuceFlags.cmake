# Build settings for Debian's JUCE 7.0.5 and the warning policy for Nadrel's own code.

set(NADREL_PLUGIN_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND NADREL_PLUGIN_FORMATS AU)
endif()

# No web view or curl (they would pull GTK/WebKit into every translation unit), no VST2,
# no splash screen (GPL build). No FLAC or Ogg Vorbis in JUCE: the plug-in reads only its own
# WAV room responses, and the command-line tools read and write audio files through
# libsndfile, so the plug-in binaries link no audio codec.
set(NADREL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Our own code builds with JUCE's recommended warnings; JUCE's headers are system headers
# so their own false positives stay out of our build log.
function(nadrel_own_code_warnings target)
    if(NADREL_WARNINGS)
        target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    endif()
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()

# The JUCE module sources compiled into a target: g++ 12 reports false -Wdangling-pointer
# warnings from juce_ListenerList.h there. Silence that one warning for JUCE's files only.
function(nadrel_quiet_juce_sources target)
    file(GLOB juce_module_sources "${JUCE_MODULES_DIR}/juce_*/juce_*.cpp")
    set_source_files_properties(${juce_module_sources}
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>")
endfunction()
