# The deliverables. Each one adds only its entry point to varnel_core: JUCE's
# standalone wrapper, compiled with the deliverable's name and version.

function(varnel_add_standalone target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_CODE" "" ${ARGN})
    math(EXPR version_code "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
         OUTPUT_FORMAT HEXADECIMAL)
    add_executable(${target}
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp)
    target_compile_definitions(${target} PRIVATE
        JUCE_STANDALONE_APPLICATION=1
        JucePlugin_Build_Standalone=1
        JucePlugin_Name="${ARG_PRODUCT_NAME}"
        JucePlugin_Desc="${ARG_PRODUCT_NAME}"
        JucePlugin_Manufacturer="Morvel Media"
        JucePlugin_ManufacturerCode=0x4d6f7276
        JucePlugin_PluginCode=${ARG_PLUGIN_CODE}
        JucePlugin_VersionString="${PROJECT_VERSION}"
        JucePlugin_VersionCode=${version_code}
        JucePlugin_IsSynth=0
        JucePlugin_WantsMidiInput=0
        JucePlugin_ProducesMidiOutput=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_Enable_IAA=0
        JucePlugin_Enable_ARA=0)
    target_link_libraries(${target} PRIVATE varnel_core)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_PRODUCT_NAME}")
endfunction()

varnel_add_standalone(VarnelSuite PRODUCT_NAME "Varnel Suite" PLUGIN_CODE 0x56727375)
