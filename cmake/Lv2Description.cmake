# Completes the description that JUCE's LV2 helper writes into a plug-in's
# bundle (manifest.ttl and dsp.ttl), where JUCE 7.0.5 writes what hosts read
# otherwise than the plug-in means it:
#   - a discrete parameter's scale points carry the step's value from 0 to 1,
#     while the plug-in reads each value a host sends in the parameter's own
#     range, lv2:minimum to lv2:maximum: each point gets its step's value in
#     that range, which is the value whose text the point's label is;
#   - each of the processor's programs is offered as a preset that selects it:
#     a program without a name (the plug-in's one program) changes nothing
#     when selected, so it is not offered;
#   - the maintainer's home page and mailbox are written as <> when there are
#     none, which hosts read as the description file itself: they are left out;
#   - the plug-in's class is lv2:Plugin alone: it is an analyser.
# A description that does not have the form this expects stops the build.
#
# Usage: cmake -DBUNDLE=<bundle folder> -P Lv2Description.cmake

cmake_minimum_required(VERSION 3.22)

function(fail message)
    message(FATAL_ERROR "${BUNDLE}: ${message}")
endfunction()

# Replaces a text that the description in the variable named by var holds.
function(replace_text var old new)
    string(FIND "${${var}}" "${old}" at)
    if(at EQUAL -1)
        fail("no '${old}' in the description")
    endif()
    string(REPLACE "${old}" "${new}" result "${${var}}")
    set(${var} "${result}" PARENT_SCOPE)
endfunction()

# The scale points of each parameter in dsp.ttl, written after its range.
# JUCE writes the i-th of n points of a parameter with the value i / (n - 1)
# and the text of that normalised value as its label. The plug-in's discrete
# parameters, its choices and switches, have linear ranges of whole numbers,
# so the value in the range is minimum + i * (maximum - minimum) / (n - 1),
# a whole number.
function(place_scale_points var)
    set(rest "${${var}}")
    set(result "")
    while(TRUE)
        string(FIND "${rest}" "\tlv2:scalePoint " at)
        if(at EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${rest}" 0 ${at} head)
        string(SUBSTRING "${rest}" ${at} -1 rest)
        string(FIND "${rest}" " .\n" end)
        string(SUBSTRING "${rest}" 0 ${end} points)
        string(SUBSTRING "${rest}" ${end} -1 rest)

        string(FIND "${head}" "\tlv2:minimum " range REVERSE)
        string(SUBSTRING "${head}" ${range} -1 range)
        if(NOT range MATCHES "^\tlv2:minimum (-?[0-9]+) ;\n\tlv2:maximum (-?[0-9]+)[\t ]")
            fail("scale points of a parameter without a range of whole numbers")
        endif()
        set(minimum ${CMAKE_MATCH_1})
        math(EXPR span "${CMAKE_MATCH_2} - ${minimum}")

        string(REGEX MATCHALL "rdf:value " values "${points}")
        list(LENGTH values count)
        math(EXPR last "${count} - 1")
        if(last LESS 1)
            fail("a parameter with fewer than two scale points")
        endif()

        string(APPEND result "${head}")
        foreach(i RANGE ${last})
            math(EXPR plain "${minimum} + ${i} * ${span} / ${last}")
            math(EXPR remainder "${i} * ${span} % ${last}")
            if(NOT remainder EQUAL 0)
                fail("a scale point between whole numbers")
            endif()
            string(FIND "${points}" "rdf:value " at)
            math(EXPR at "${at} + 10")
            string(SUBSTRING "${points}" 0 ${at} before)
            string(SUBSTRING "${points}" ${at} -1 points)
            string(FIND "${points}" " ;" at)
            string(SUBSTRING "${points}" ${at} -1 points)
            string(APPEND result "${before}${plain}")
        endforeach()
        string(APPEND result "${points}")
    endwhile()
    set(${var} "${result}${rest}" PARENT_SCOPE)
endfunction()

set(manifest_file "${BUNDLE}/manifest.ttl")
set(dsp_file "${BUNDLE}/dsp.ttl")
file(READ "${manifest_file}" manifest)
file(READ "${dsp_file}" dsp)

string(REGEX REPLACE "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state [^\n]*\n\n?" "" manifest "${manifest}")

replace_text(dsp "\ta lv2:Plugin ;\n" "\ta lv2:AnalyserPlugin ;\n")
replace_text(dsp "\t\tfoaf:homepage <> ;\n" "")
replace_text(dsp "\t\tfoaf:mbox <> ;\n" "")
place_scale_points(dsp)

file(WRITE "${manifest_file}" "${manifest}")
file(WRITE "${dsp_file}" "${dsp}")
