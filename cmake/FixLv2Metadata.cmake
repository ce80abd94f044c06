# cmake -D BUNDLE=<bundle> -D DATA=<folder> -D VERSION=<x.y.z> -P FixLv2Metadata.cmake
#
# Completes the description JUCE 7.0.5's manifest helper writes for the LV2 bundle, so hosts
# understand it:
# - the sidechain group is a side chain of the main input and its ports carry lv2:isSideChain
#   (Ardour wires a plug-in's sidechain by that property);
# - audio ports are named after their bus and side ("Sidechain L"); symbols stay as they are,
#   since hosts store connections and sessions by symbol;
# - the plug-in is a doap:Project and an lv2:DynamicsPlugin, its maintainer has no empty
#   mailbox or homepage, manifest and data both carry its minor and micro version;
# - the parameters get their units (units.ttl from DATA, written by nadrel-presets);
# - JUCE's single program preset, which changes nothing in Nadrel, gives way to the factory
#   presets (presets.ttl from DATA, copied into the bundle and listed in the manifest);
# - ui.ttl lists ui:noUserResize only as a feature and opts:interface only as extension data.
# Run after JUCE's helper has written the files; running it twice changes nothing.

cmake_minimum_required(VERSION 3.22)

foreach(required IN ITEMS BUNDLE DATA VERSION)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "FixLv2Metadata: ${required} not given")
    endif()
endforeach()
foreach(file IN ITEMS "${BUNDLE}/manifest.ttl" "${BUNDLE}/dsp.ttl" "${BUNDLE}/ui.ttl" "${DATA}/presets.ttl" "${DATA}/units.ttl")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "FixLv2Metadata: ${file} not found")
    endif()
endforeach()

if(NOT VERSION MATCHES "^[0-9]+\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "FixLv2Metadata: version ${VERSION} is not major.minor.micro")
endif()
# LV2 has no major version (it belongs in the URI): minor and micro are the last two parts,
# as JUCE writes them into dsp.ttl.
set(minor "${CMAKE_MATCH_1}")
set(micro "${CMAKE_MATCH_2}")

function(fail message)
    message(FATAL_ERROR "FixLv2Metadata: ${message}")
endfunction()

# Replaces the first occurrence of `from` in the variable named `var`; the text must be there
# unless it is already in its fixed form `done`.
function(replace_once var from to done)
    string(FIND "${${var}}" "${done}" doneAt)
    if(NOT doneAt EQUAL -1)
        return()
    endif()
    string(FIND "${${var}}" "${from}" at)
    if(at EQUAL -1)
        fail("expected text not found: ${from}")
    endif()
    string(LENGTH "${from}" length)
    string(SUBSTRING "${${var}}" 0 ${at} head)
    math(EXPR tailAt "${at} + ${length}")
    string(SUBSTRING "${${var}}" ${tailAt} -1 tail)
    set(${var} "${head}${to}${tail}" PARENT_SCOPE)
endfunction()

#---------------------------------------------------------------------------------------------
# dsp.ttl
file(READ "${BUNDLE}/dsp.ttl" dsp)
set(original_dsp "${dsp}")

file(READ "${DATA}/presets.ttl" presets)
if(NOT presets MATCHES "lv2:appliesTo <([^>]+)>")
    fail("no plug-in URI in ${DATA}/presets.ttl")
endif()
set(uri "${CMAKE_MATCH_1}")

replace_once(dsp "<${uri}>\n\tui:ui <${uri}:UI> ;\n\ta lv2:Plugin ;"
                 "<${uri}>\n\tui:ui <${uri}:UI> ;\n\ta lv2:Plugin , lv2:DynamicsPlugin , doap:Project ;"
                 "a lv2:Plugin , lv2:DynamicsPlugin , doap:Project ;")
string(REPLACE "\t\tfoaf:homepage <> ;\n" "" dsp "${dsp}")
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" dsp "${dsp}")
string(REGEX REPLACE "lv2:minorVersion [0-9]+ ;" "lv2:minorVersion ${minor} ;" dsp "${dsp}")
string(REGEX REPLACE "lv2:microVersion [0-9]+ ;" "lv2:microVersion ${micro} ;" dsp "${dsp}")

# Port groups: symbol -> name; the group named "Sidechain" is a side chain of the main input.
# (Texts here hold semicolons, so they are walked with FIND rather than split into lists.)
set(sidechain_group "")
set(main_input_group "")
set(rest "${dsp}")
while(rest MATCHES "plug:([A-Za-z0-9_]+)\n\ta pg:(Input|Output)Group ;\n\tlv2:name \"([^\"]*)\"")
    set("group_name_${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_3 STREQUAL "Sidechain")
        set(sidechain_group "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${rest}" "${CMAKE_MATCH_0}" at)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
endwhile()
if(dsp MATCHES "pg:mainInput plug:([A-Za-z0-9_]+) ;")
    set(main_input_group "${CMAKE_MATCH_1}")
endif()
if(sidechain_group STREQUAL "" OR main_input_group STREQUAL "")
    fail("no sidechain or main input group in dsp.ttl")
endif()
replace_once(dsp "plug:${sidechain_group}\n\ta pg:InputGroup ;\n"
                 "plug:${sidechain_group}\n\ta pg:InputGroup ;\n\tpg:sideChainOf plug:${main_input_group} ;\n"
                 "pg:sideChainOf plug:${main_input_group} ;")

# Audio ports: named after their group and side; the sidechain's marked as such.
set(fixed "")
set(rest "${dsp}")
set(sidechain_ports 0)
while(TRUE)
    string(REGEX MATCH "\t\ta lv2:(Input|Output)Port , lv2:AudioPort ;\n[^]]*\t\\]" block "${rest}")
    if(block STREQUAL "")
        break()
    endif()
    string(FIND "${rest}" "${block}" at)
    string(SUBSTRING "${rest}" 0 ${at} head)
    string(LENGTH "${block}" length)
    math(EXPR tailAt "${at} + ${length}")
    string(SUBSTRING "${rest}" ${tailAt} -1 rest)

    if(NOT block MATCHES "pg:group plug:([A-Za-z0-9_]+) ;")
        fail("audio port without a group: ${block}")
    endif()
    set(group "${CMAKE_MATCH_1}")
    set(side "")
    if(block MATCHES "port-groups#left>")
        set(side " L")
    elseif(block MATCHES "port-groups#right>")
        set(side " R")
    endif()
    if(DEFINED "group_name_${group}" AND NOT side STREQUAL "")
        string(REGEX REPLACE "lv2:name \"[^\"]*\" ;" "lv2:name \"${group_name_${group}}${side}\" ;" block "${block}")
    endif()
    if(group STREQUAL sidechain_group)
        math(EXPR sidechain_ports "${sidechain_ports} + 1")
        if(NOT block MATCHES "lv2:isSideChain")
            string(REPLACE "\t\tpg:group plug:${group} ;\n" "\t\tpg:group plug:${group} ;\n\t\tlv2:portProperty lv2:isSideChain ;\n" block "${block}")
        endif()
    endif()
    string(APPEND fixed "${head}${block}")
endwhile()
string(APPEND fixed "${rest}")
set(dsp "${fixed}")
if(sidechain_ports EQUAL 0)
    fail("no audio port in the sidechain group ${sidechain_group}")
endif()

# The parameters' units, appended once.
file(READ "${DATA}/units.ttl" units)
string(FIND "${dsp}" "${units}" unitsAt)
if(unitsAt EQUAL -1)
    string(APPEND dsp "${units}")
endif()

if(NOT dsp STREQUAL original_dsp)
    file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")
endif()

#---------------------------------------------------------------------------------------------
# presets.ttl and manifest.ttl
configure_file("${DATA}/presets.ttl" "${BUNDLE}/presets.ttl" COPYONLY)

file(READ "${BUNDLE}/manifest.ttl" manifest)
set(original_manifest "${manifest}")

# JUCE's program presets: "<uri:presetN>\n\ta pset:Preset ;" ... "] .\n\n"
string(REGEX REPLACE "<[^>\n]+:preset[0-9]+>\n\ta pset:Preset ;\n[^\n]*\n[^\n]*\n\tstate:state \\[ <[^>\n]+:Program> [^\n]*\n\n?" "" manifest "${manifest}")

replace_once(manifest "\ta lv2:Plugin ;\n\tlv2:binary"
                      "\ta lv2:Plugin ;\n\tlv2:minorVersion ${minor} ;\n\tlv2:microVersion ${micro} ;\n\tlv2:binary"
                      "\tlv2:minorVersion ${minor} ;\n\tlv2:microVersion ${micro} ;\n")

set(preset_count 0)
set(rest "${presets}")
while(rest MATCHES "\n<([^>\n]+)>\n\ta pset:Preset ;")
    set(entry "<${CMAKE_MATCH_1}>\n\ta pset:Preset ;\n\tlv2:appliesTo <${uri}> ;\n\trdfs:seeAlso <presets.ttl> .\n")
    string(FIND "${manifest}" "${entry}" entryAt)
    if(entryAt EQUAL -1)
        string(APPEND manifest "\n${entry}")
    endif()
    math(EXPR preset_count "${preset_count} + 1")
    string(FIND "${rest}" "${CMAKE_MATCH_0}" at)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
endwhile()

if(NOT manifest STREQUAL original_manifest)
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()

#---------------------------------------------------------------------------------------------
# ui.ttl
file(READ "${BUNDLE}/ui.ttl" ui)
set(original_ui "${ui}")
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;" ui "${ui}")
string(REGEX REPLACE "(lv2:optionalFeature\n\t\t[a-zA-Z:]+ ,\n)\t\topts:interface ,\n" "\\1" ui "${ui}")
if(NOT ui STREQUAL original_ui)
    file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
endif()

message(STATUS "FixLv2Metadata: ${sidechain_ports} sidechain ports, version ${minor}.${micro}, ${preset_count} presets")
