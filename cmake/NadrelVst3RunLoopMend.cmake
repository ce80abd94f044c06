# JUCE 7.0.5's VST3 wrapper on Linux forgets the host's run loop for all of the plug-in's open
# editors when one of them closes: it erases the run loop from a multiset by value, which
# removes every entry. The editors left open then freeze, and nothing delivers the plug-in's
# messages (timers, async updates) until another editor opens. Later JUCE versions erase one
# entry. Nadrel's VST3 compiles the wrapper from a copy with that one line mended; the copy is
# refreshed when the configure step runs and rewritten only when it changes.

set(nadrel_plugin_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(nadrel_mended_client "${CMAKE_BINARY_DIR}/juce-mended/juce_audio_plugin_client")

function(nadrel_mend_vst3_run_loop target)
    if(NOT TARGET ${target})
        return()
    endif()

    file(READ "${nadrel_plugin_client}/VST3/juce_VST3_Wrapper.cpp" wrapper)
    set(forgets_all "refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });")
    set(forgets_one "refreshAttachedEventLoop ([this, runLoop] { if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end()) hostRunLoops.erase (it); });")
    string(FIND "${wrapper}" "${forgets_all}" at)
    if(at EQUAL -1)
        message(WARNING "This JUCE's VST3 wrapper has no run-loop line to mend: check whether cmake/NadrelVst3RunLoopMend.cmake is still needed")
        return()
    endif()
    string(REPLACE "${forgets_all}" "${forgets_one}" wrapper "${wrapper}")

    # The copy includes the wrapper's neighbours where they are, so each header stays one file
    # to the compiler (clang tells copies apart under #pragma once).
    string(REPLACE "#include \"../utility/" "#include \"${nadrel_plugin_client}/utility/" wrapper "${wrapper}")
    file(WRITE "${nadrel_mended_client}/juce_audio_plugin_client_VST3.cpp.new" "${wrapper}")
    configure_file("${nadrel_mended_client}/juce_audio_plugin_client_VST3.cpp.new"
                   "${nadrel_mended_client}/juce_audio_plugin_client_VST3.cpp" COPYONLY)

    set_source_files_properties("${nadrel_plugin_client}/juce_audio_plugin_client_VST3.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${nadrel_mended_client}/juce_audio_plugin_client_VST3.cpp")
    set_source_files_properties("${nadrel_mended_client}/juce_audio_plugin_client_VST3.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>")
endfunction()

nadrel_mend_vst3_run_loop(Nadrel_VST3)
