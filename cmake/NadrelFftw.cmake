# JUCE's convolution spends most of its time in FFTs; its built-in fallback FFT is several
# times slower than FFTW. Debian's libfftw3-dev ships the single-precision library as a
# position-independent static archive, so it is linked into the plug-in itself: nothing to
# install on the machine that runs it, and its symbols stay hidden, so our FFTW planner never
# meets a host's own copy of FFTW (the planner is not thread-safe across copies).
# Elsewhere (macOS uses Apple's vDSP) JUCE's own choice stands.

option(NADREL_USE_FFTW "Link FFTW (single precision) statically for JUCE's FFT" ON)

function(nadrel_use_fftw target)
    if(APPLE OR NOT NADREL_USE_FFTW)
        return()
    endif()
    find_library(NADREL_FFTW3F_STATIC NAMES libfftw3f.a)
    if(NOT NADREL_FFTW3F_STATIC)
        message(WARNING "libfftw3f.a not found (Debian: libfftw3-dev): JUCE's fallback FFT is used, convolution reverbs cost about twice as much")
        return()
    endif()
    target_compile_definitions(${target} PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
    target_link_libraries(${target} PRIVATE "${NADREL_FFTW3F_STATIC}")

    # FFTW's choices for the transforms every instance plans at start-up, recorded by a tool
    # built and run first and compiled in (see source/dsp/FftwWisdom.h).
    add_executable(nadrel-fftw-wisdom "${PROJECT_SOURCE_DIR}/tools/fftwwisdom/main.cpp")
    target_include_directories(nadrel-fftw-wisdom PRIVATE "${PROJECT_SOURCE_DIR}/source")
    target_link_libraries(nadrel-fftw-wisdom PRIVATE "${NADREL_FFTW3F_STATIC}" m)
    nadrel_own_code_warnings(nadrel-fftw-wisdom)
    set(wisdom "${CMAKE_BINARY_DIR}/generated/FftwWisdom.cpp")
    add_custom_command(OUTPUT "${wisdom}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated"
        COMMAND nadrel-fftw-wisdom "${wisdom}"
        DEPENDS nadrel-fftw-wisdom
        COMMENT "Recording FFTW's plans for the convolutions"
        VERBATIM)
    target_sources(${target} PRIVATE "${wisdom}")
    get_filename_component(archive "${NADREL_FFTW3F_STATIC}" NAME)
    target_link_options(${target} INTERFACE "LINKER:--exclude-libs,${archive}")

    # JUCE's FFTW engine reaches FFTW through source/dsp/FftwAlignedPlans.cpp, which gives its
    # plans aligned twins (JUCE plans every transform for unaligned arrays).
    set(renamed)
    foreach(fn IN ITEMS plan_dft_1d plan_dft_r2c_1d plan_dft_c2r_1d destroy_plan execute_dft execute_dft_r2c execute_dft_c2r)
        list(APPEND renamed "fftwf_${fn}=nadrel_fftwf_${fn}")
    endforeach()
    # JUCE calls FFTW through pointers of its own declared types (opaque plan pointers instead
    # of fftwf_plan, std::complex instead of fftwf_complex): the same calling convention, but
    # UBSan's check of function pointer types reports every call, so that check is left out
    # of the one file that makes them.
    set(options)
    if("undefined" IN_LIST NADREL_SANITIZERS)
        list(APPEND options -fno-sanitize=function)
    endif()
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_DEFINITIONS "${renamed}" COMPILE_OPTIONS "${options}")
endfunction()
