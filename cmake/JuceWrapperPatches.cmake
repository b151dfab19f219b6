# Mends of our own to JUCE's plug-in wrappers, where the packaged JUCE trusts
# what a host hands back to the plug-in, or answers a restore that the
# plug-in refused as made: the mended wrappers restore the processor through
# RefusableState (engine/RefusableState.h), which says whether it took the
# state, and apply nothing of a refused one. The packaged JUCE stays as it
# is: a format target compiles a copy of the wrapper's source, made in the
# build folder and patched at configure time, in place of the original. Each
# patch in cmake/patches says in its heading what it guards. Configure stops
# when a patch no longer applies, as after an update of JUCE: the patch then
# needs bringing up to date, or dropping if JUCE has mended the fault itself.

find_program(VARNEL_PATCH_PROGRAM patch REQUIRED)

# Sets <variable> to the patched copy of <source>, a path below JUCE's
# modules folder. The copy's relative includes still reach the original's
# neighbours.
function(varnel_patched_juce_source variable source patch)
    set(original "${JUCE_MODULES_DIR}/${source}")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/${source}")
    set(work "${copy}.work")

    # JUCE's sources have Windows line ends, the patches (as text of this
    # repository) Unix ones; the compiler takes either.
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${work}" "${text}")
    execute_process(
        COMMAND ${VARNEL_PATCH_PROGRAM} --batch --fuzz=0 --no-backup-if-mismatch --reject-file=-
            "${work}" "${patch}"
        RESULT_VARIABLE failed
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "${patch} no longer applies to ${original}:\n${output}")
    endif()

    # Rewritten only when the result differs, so that configuring again
    # compiles nothing anew.
    configure_file("${work}" "${copy}" COPYONLY)
    file(REMOVE "${work}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch}")
    get_filename_component(original_folder "${original}" DIRECTORY)
    set_source_files_properties("${copy}" PROPERTIES COMPILE_OPTIONS "-iquote;${original_folder}")
    set(${variable} "${copy}" PARENT_SCOPE)
endfunction()
