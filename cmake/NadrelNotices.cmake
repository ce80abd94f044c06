# The third-party notices travel with every format, where the plug-in looks for them (see
# source/editor/menus/NoticesFile.cpp): in a bundle's Contents/Resources (the VST3 here, every
# bundle on macOS), beside the library in the LV2 bundle, and beside the built Standalone
# (scripts/install.sh puts the installed program's copy in ~/.local/share/Nadrel).
#
# Own POST_BUILD steps, added after the ones of JUCE and of the other cmake/ files; the
# targets relink when the notices change, so the copies never go stale.

set(NADREL_NOTICES "${CMAKE_CURRENT_SOURCE_DIR}/resources/Third-Party-Notices.txt")

function(nadrel_ship_notices target folder)
    if(NOT TARGET ${target})
        return()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${NADREL_NOTICES}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${NADREL_NOTICES}" "${folder}/Third-Party-Notices.txt"
        VERBATIM)
endfunction()

function(nadrel_bundle_folder target out)
    set(${out} "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>" PARENT_SCOPE)
endfunction()

foreach(format IN ITEMS VST3 AU)
    nadrel_bundle_folder(Nadrel_${format} bundle)
    nadrel_ship_notices(Nadrel_${format} "${bundle}/Contents/Resources")
endforeach()
nadrel_bundle_folder(Nadrel_LV2 bundle)
nadrel_ship_notices(Nadrel_LV2 "${bundle}")
if(APPLE)
    nadrel_ship_notices(Nadrel_Standalone "$<TARGET_FILE_DIR:Nadrel_Standalone>/../Resources")
else()
    nadrel_ship_notices(Nadrel_Standalone "$<TARGET_FILE_DIR:Nadrel_Standalone>")
endif()
