# The Scope edition as a plug-in that a host loads on a track: LV2 and VST3,
# and on macOS also the Audio Unit. Like the applications, each format adds
# only its entry points to varnel_core: JUCE's client for the format (mended
# where JuceWrapperPatches.cmake says) and the creation of the processor with
# its edition.
#
# What hosts store with a project refers to the plug-in by these values, so
# they never change from one release to the next: the manufacturer code of
# varnel_plugin_definitions, the plug-in code (also the Audio Unit subtype),
# the LV2 URI, and the VST3 class id that JUCE derives from the two codes.

set(VARNEL_SCOPE_NAME "Varnel Scope")
set(VARNEL_SCOPE_PLUGIN_CODE 0x56727363) # 'Vrsc'
set(VARNEL_SCOPE_LV2_URI "urn:morvel-media:varnel-scope")

include(${CMAKE_CURRENT_LIST_DIR}/JuceWrapperPatches.cmake)

# A loadable module of the Scope edition with JUCE's client for one format,
# exporting only the given entry points.
function(varnel_add_scope_plugin target format)
    cmake_parse_arguments(ARG "" "" "SOURCES;EXPORTS" ${ARGN})
    add_library(${target} MODULE
        ${ARG_SOURCES}
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp)
    varnel_plugin_definitions(${target} Scope "${VARNEL_SCOPE_NAME}" ${VARNEL_SCOPE_PLUGIN_CODE})
    target_compile_definitions(${target} PRIVATE
        JucePlugin_Build_${format}=1
        JucePlugin_ManufacturerWebsite=""
        JucePlugin_ManufacturerEmail=""
        JucePlugin_Vst3Category="Fx|Analyzer"
        JucePlugin_LV2URI="${VARNEL_SCOPE_LV2_URI}"
        JUCE_VST3_CAN_REPLACE_VST2=0)
    set_target_properties(${target} PROPERTIES PREFIX "")

    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        # The modules' symbols stay inside: a host process may hold other
        # copies of JUCE, in other plug-ins or in the host itself.
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
        list(JOIN ARG_EXPORTS ";\n        " names)
        file(WRITE "${script}" "{\n    global:\n        ${names};\n    local:\n        *;\n};\n")
        target_link_options(${target} PRIVATE -Wl,--version-script=${script})
        # Every symbol the module needs comes from the libraries it links,
        # except in the fuzzing build: clang leaves the sanitizers' runtime
        # and the fuzzer's coverage counters to the program that loads the
        # module, so that the fuzzer is guided by the code inside it.
        if(NOT VARNEL_FUZZ)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
    elseif(APPLE)
        list(TRANSFORM ARG_EXPORTS PREPEND "_")
        list(JOIN ARG_EXPORTS "\n" names)
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
        file(WRITE "${script}" "${names}\n")
        target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${script})
    endif()
endfunction()

# VST3: a bundle folder holding the module under Contents/<arch>-linux, named
# as the bundle is.
set(vst3_module_calls ModuleEntry ModuleExit)
if(APPLE)
    set(vst3_module_calls bundleEntry bundleExit)
endif()
varnel_patched_juce_source(vst3_wrapper juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-state-chunk.patch)
varnel_add_scope_plugin(VarnelScope_VST3 VST3
    SOURCES ${vst3_wrapper}
    EXPORTS GetPluginFactory ${vst3_module_calls})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set_target_properties(VarnelScope_VST3 PROPERTIES
        OUTPUT_NAME "${VARNEL_SCOPE_NAME}"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/vst3/${VARNEL_SCOPE_NAME}.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux")
endif()

# LV2: a bundle folder with the module and the Turtle files that describe it,
# which JUCE's helper writes by loading the module once it is linked, and
# Lv2Description.cmake then completes. The module's name has no space: the
# manifest names it as a relative URI.
varnel_patched_juce_source(lv2_wrapper juce_audio_plugin_client/LV2/juce_LV2_Client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-state-string.patch)
varnel_add_scope_plugin(VarnelScope_LV2 LV2
    SOURCES ${lv2_wrapper}
    EXPORTS lv2_descriptor lv2ui_descriptor)
# The client includes this header for its URI; the definition above wins.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/generated/JuceLV2Defines.h" "#pragma once\n")
target_include_directories(VarnelScope_LV2 PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
set_property(TARGET VarnelScope_LV2 APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Lv2Description.cmake)
set_target_properties(VarnelScope_LV2 PROPERTIES
    OUTPUT_NAME VarnelScope
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lv2/${VARNEL_SCOPE_NAME}.lv2")
# The helper creates the processor and its editor, which read and create
# settings under the home folder: it gets one in the build folder, so that a
# build leaves the user's settings alone. Under AddressSanitizer, and in the
# fuzzing build, the helper, which is not instrumented, loads the sanitizer's
# runtime first, as the module needs. clang's shared runtime also holds the
# undefined-behaviour checks and idle stand-ins for the coverage counters
# that a fuzzer would otherwise provide.
set(lv2_helper_env HOME=${CMAKE_BINARY_DIR}/lv2-helper-home)
set(asan_runtime "")
if(VARNEL_FUZZ)
    set(asan_runtime libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
elseif(VARNEL_SANITIZE STREQUAL "address")
    set(asan_runtime libasan.so)
endif()
if(asan_runtime)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${asan_runtime}
        OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND lv2_helper_env LD_PRELOAD=${asan_runtime} ASAN_OPTIONS=detect_leaks=0)
endif()
add_custom_command(TARGET VarnelScope_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lv2-helper-home
    COMMAND ${CMAKE_COMMAND} -E env ${lv2_helper_env} $<TARGET_FILE:juce::juce_lv2_helper> "$<TARGET_FILE:VarnelScope_LV2>"
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:VarnelScope_LV2> -P ${CMAKE_CURRENT_LIST_DIR}/Lv2Description.cmake
    VERBATIM)

# The Audio Unit (version 2), macOS only. Its wrapper exports the factory
# under the export prefix (Varnel_ScopeAUFactory) and as JuceAUFactory.
if(APPLE)
    varnel_add_scope_plugin(VarnelScope_AU AU
        SOURCES
            ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_AU_1.mm
            ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_AU_2.mm
        EXPORTS Varnel_ScopeAUFactory JuceAUFactory)
    target_include_directories(VarnelScope_AU PRIVATE ${JUCE_MODULES_DIR}/juce_audio_plugin_client/AU)
    target_compile_definitions(VarnelScope_AU PRIVATE
        JucePlugin_AUMainType='aufx'
        JucePlugin_AUSubType=JucePlugin_PluginCode
        JucePlugin_AUManufacturerCode=JucePlugin_ManufacturerCode
        JucePlugin_AUExportPrefix=Varnel_ScopeAU
        JucePlugin_AUExportPrefixQuoted="Varnel_ScopeAU"
        JucePlugin_CFBundleIdentifier=com.morvelmedia.varnel-scope)
    target_link_libraries(VarnelScope_AU PRIVATE "-framework AudioUnit" "-framework CoreAudioKit")
    # The component registration: an effect of this manufacturer and subtype,
    # created through the factory under the export prefix.
    math(EXPR VARNEL_AU_VERSION "${VARNEL_VERSION_CODE}")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/VarnelScopeAU.plist.in ${CMAKE_BINARY_DIR}/VarnelScopeAU.plist @ONLY)
    set_target_properties(VarnelScope_AU PROPERTIES
        OUTPUT_NAME "${VARNEL_SCOPE_NAME}"
        BUNDLE TRUE
        BUNDLE_EXTENSION component
        MACOSX_BUNDLE_INFO_PLIST ${CMAKE_BINARY_DIR}/VarnelScopeAU.plist)
endif()
