# cmake -D TTL=<bundle>/dsp.ttl -P FixLv2ScalePoints.cmake
#
# JUCE 7.0.5's LV2 wrapper writes the scale points of a discrete parameter with normalised
# values (step / (steps - 1)) next to a range in plain units, so a host labels "Reverb Type" 1
# as "Hall" and sends 0.5 when the user picks "Chamber". The wrapper converts what a host sends
# from plain units, so the plain value of each step is what belongs there: step k of a range
# from m to m + steps - 1 is m + k. Run after JUCE's manifest helper has written the file;
# running it twice changes nothing. A discrete parameter whose range is not one whole number
# per step stops the build rather than ship labels we cannot place.

cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "FixLv2ScalePoints: no TTL file given or found (${TTL})")
endif()

file(READ "${TTL}" text)

set(number "-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?")
set(fixed "")
set(rest "${text}")
set(fixedCount 0)

while(TRUE)
    string(FIND "${rest}" "lv2:scalePoint" pointsAt)
    if(pointsAt EQUAL -1)
        break()
    endif()

    # The parameter's own description: from the blank line before its scale points to the
    # full stop that ends it.
    string(SUBSTRING "${rest}" 0 ${pointsAt} head)
    string(FIND "${head}" "\n\n" blockAt REVERSE)
    if(blockAt EQUAL -1)
        set(blockAt 0)
    endif()
    string(SUBSTRING "${head}" ${blockAt} -1 description)
    string(SUBSTRING "${rest}" ${pointsAt} -1 tail)
    string(FIND "${tail}" "] .\n" endAt)
    if(endAt EQUAL -1)
        message(FATAL_ERROR "FixLv2ScalePoints: unterminated scale points in ${TTL}")
    endif()
    math(EXPR endAt "${endAt} + 4")
    string(SUBSTRING "${tail}" 0 ${endAt} points)
    string(SUBSTRING "${tail}" ${endAt} -1 rest)

    string(REGEX MATCH "^\n*plug:[^\n]*" parameter "${description}")
    string(STRIP "${parameter}" parameter)
    if(NOT description MATCHES "lv2:minimum (${number})")
        message(FATAL_ERROR "FixLv2ScalePoints: ${parameter} has scale points but no minimum")
    endif()
    set(minimum "${CMAKE_MATCH_1}")
    if(NOT description MATCHES "lv2:maximum (${number})")
        message(FATAL_ERROR "FixLv2ScalePoints: ${parameter} has scale points but no maximum")
    endif()
    set(maximum "${CMAKE_MATCH_1}")

    string(REGEX MATCHALL "rdf:value ${number}" values "${points}")
    list(LENGTH values steps)
    if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$")
        message(FATAL_ERROR "FixLv2ScalePoints: ${parameter} ranges from ${minimum} to ${maximum}, not whole steps")
    endif()
    math(EXPR span "${maximum} - ${minimum} + 1")
    if(NOT span EQUAL steps)
        message(FATAL_ERROR "FixLv2ScalePoints: ${parameter} has ${steps} scale points for the range ${minimum} to ${maximum}")
    endif()

    set(step 0)
    set(rewritten "")
    set(remaining "${points}")
    while(TRUE)
        string(FIND "${remaining}" "rdf:value " valueAt)
        if(valueAt EQUAL -1)
            break()
        endif()
        math(EXPR valueAt "${valueAt} + 10")
        string(SUBSTRING "${remaining}" 0 ${valueAt} before)
        string(SUBSTRING "${remaining}" ${valueAt} -1 remaining)
        string(REGEX REPLACE "^${number}" "" remaining "${remaining}")
        math(EXPR plain "${minimum} + ${step}")
        string(APPEND rewritten "${before}${plain}")
        math(EXPR step "${step} + 1")
    endwhile()
    string(APPEND rewritten "${remaining}")

    string(APPEND fixed "${head}${rewritten}")
    math(EXPR fixedCount "${fixedCount} + 1")
endwhile()
string(APPEND fixed "${rest}")

if(NOT fixed STREQUAL text)
    file(WRITE "${TTL}" "${fixed}")
endif()
message(STATUS "FixLv2ScalePoints: ${fixedCount} discrete parameters in plain units")
