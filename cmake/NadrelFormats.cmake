# What each plug-in format adds around the shared code, from wrappers/.

set(NADREL_WRAPPERS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/wrappers")

# Our own code in a format target, built with the warnings the rest of our code gets (the
# format targets also compile JUCE's wrapper sources, which keep JUCE's own flags).
function(nadrel_wrapper_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    if(NADREL_WARNINGS)
        get_target_property(warnings juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
        set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${warnings}")
    endif()
endfunction()

# LV2: JUCE's wrapper keeps its entry points under other names; wrappers/lv2/Lv2Entry.cpp
# exports lv2_descriptor and lv2ui_descriptor around them.
if(TARGET Nadrel_LV2)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        TARGET_DIRECTORY Nadrel_LV2
        PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=nadrel_juce_lv2_descriptor;lv2ui_descriptor=nadrel_juce_lv2ui_descriptor")
    nadrel_wrapper_sources(Nadrel_LV2 "${NADREL_WRAPPERS_DIR}/lv2/Lv2Entry.cpp")
    target_include_directories(Nadrel_LV2 SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK")
endif()

# Standalone: our own app (wrappers/standalone) around JUCE's standalone window, with an entry
# point that answers --help and checks for a display first, and JACK beside ALSA.
if(TARGET Nadrel_Standalone)
    target_compile_definitions(Nadrel_Standalone PRIVATE
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    nadrel_wrapper_sources(Nadrel_Standalone
        "${NADREL_WRAPPERS_DIR}/standalone/StandaloneMain.cpp"
        "${NADREL_WRAPPERS_DIR}/standalone/StandaloneApp.cpp"
        "${NADREL_WRAPPERS_DIR}/standalone/JackDeviceType.cpp")
    target_link_libraries(Nadrel_Standalone PRIVATE PkgConfig::NADREL_JACK ${CMAKE_DL_LIBS})
endif()

# Image codecs. Debian's JUCE decodes and encodes PNG and JPEG with the system libpng and
# libjpeg (it ships no copies of its own), and juce_add_plugin links both into everything
# built on the shared code. Nadrel draws no image files: the plug-in formats get stand-ins
# (wrappers/NoImageCodecs.cpp) and the programs link the real libraries (nadrel_link_shared_code),
# so a tool can still write PNG pictures with JUCE's PNGImageFormat.
get_target_property(nadrel_shared_interface Nadrel INTERFACE_LINK_LIBRARIES)
list(REMOVE_ITEM nadrel_shared_interface "$<LINK_ONLY:juce::pkgconfig_JUCE_IMG_LINUX_DEPS>")
set_property(TARGET Nadrel PROPERTY INTERFACE_LINK_LIBRARIES "${nadrel_shared_interface}")
foreach(format IN ITEMS Nadrel_VST3 Nadrel_LV2 Nadrel_Standalone)
    if(TARGET ${format})
        nadrel_wrapper_sources(${format} "${NADREL_WRAPPERS_DIR}/NoImageCodecs.cpp")
    endif()
endforeach()
