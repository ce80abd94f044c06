# Resources compiled into the plug-in as BinaryData: the B612 faces from Debian's
# fonts-b612 and files generated at build time by the project's own programs.

set(NADREL_FONT_DIR "/usr/share/fonts/opentype/b612" CACHE PATH "Folder holding the B612 .otf faces")
set(NADREL_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")
file(MAKE_DIRECTORY "${NADREL_RESOURCE_DIR}")

# The symbols keep the names the code uses (BinaryData::B612Regular_ttf, ...); the data are
# Debian's CFF faces, which FreeType reads whatever the file name says.
set(NADREL_FONT_RESOURCES)
foreach(face IN ITEMS B612-Regular B612-Bold B612Mono-Regular)
    set(src "${NADREL_FONT_DIR}/${face}.otf")
    if(NOT EXISTS "${src}")
        message(FATAL_ERROR "Missing ${src}: install Debian's fonts-b612 package")
    endif()
    configure_file("${src}" "${NADREL_RESOURCE_DIR}/${face}.ttf" COPYONLY)
    list(APPEND NADREL_FONT_RESOURCES "${NADREL_RESOURCE_DIR}/${face}.ttf")
endforeach()

# nadrel_add_binary_data(<target> FILES <files...> [DEPENDS <targets or files...>])
# Like juce_add_binary_data, but the inputs may be produced during the build.
function(nadrel_add_binary_data target)
    cmake_parse_arguments(ARG "" "" "FILES;DEPENDS" ${ARGN})
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_code")
    file(MAKE_DIRECTORY "${out_dir}")
    set(outputs "${out_dir}/BinaryData.h")
    set(index 1)
    set(list_text "")
    foreach(f IN LISTS ARG_FILES)
        list(APPEND outputs "${out_dir}/BinaryData${index}.cpp")
        math(EXPR index "${index} + 1")
        string(APPEND list_text "${f}\n")
    endforeach()
    file(WRITE "${out_dir}/input_file_list" "${list_text}")
    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${out_dir}" "${out_dir}/input_file_list"
        DEPENDS ${ARG_FILES} ${ARG_DEPENDS} "${out_dir}/input_file_list"
        COMMENT "Embedding ${target} resources"
        VERBATIM)
    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${out_dir}")
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The three room responses come from the project's own generator (tools/roomgen), rerun
# whenever it is rebuilt so the embedded files always match its source.
set(NADREL_ROOM_RESOURCES)
foreach(room IN ITEMS room chamber hall)
    list(APPEND NADREL_ROOM_RESOURCES "${NADREL_RESOURCE_DIR}/${room}.wav")
endforeach()
add_custom_command(OUTPUT ${NADREL_ROOM_RESOURCES}
    COMMAND nadrel-roomgen "${NADREL_RESOURCE_DIR}"
    DEPENDS nadrel-roomgen
    COMMENT "Generating the room responses"
    VERBATIM)

nadrel_add_binary_data(NadrelBinaryData FILES ${NADREL_FONT_RESOURCES} ${NADREL_ROOM_RESOURCES})
