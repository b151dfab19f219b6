# The deliverables. Each one adds only its entry points to varnel_core: its
# own creation of the processor with its edition, and JUCE's standalone
# wrapper with its main, compiled with the deliverable's name and version.

math(EXPR VARNEL_VERSION_CODE "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
     OUTPUT_FORMAT HEXADECIMAL)

# What JUCE's plug-in client needs to know of a deliverable.
function(varnel_plugin_definitions target edition product_name plugin_code)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/editions/PluginEntry.cpp)
    target_compile_definitions(${target} PRIVATE
        VARNEL_EDITION=Edition::${edition}
        JucePlugin_Name="${product_name}"
        JucePlugin_Desc="${product_name}"
        JucePlugin_Manufacturer="Morvel Media"
        JucePlugin_ManufacturerCode=0x4d6f7276
        JucePlugin_PluginCode=${plugin_code}
        JucePlugin_VersionString="${PROJECT_VERSION}"
        JucePlugin_VersionCode=${VARNEL_VERSION_CODE}
        JucePlugin_IsSynth=0
        JucePlugin_WantsMidiInput=0
        JucePlugin_ProducesMidiOutput=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_Enable_IAA=0
        JucePlugin_Enable_ARA=0)
    target_link_libraries(${target} PRIVATE varnel_core)
endfunction()

# A standalone application: JUCE's standalone wrapper, entered through
# editions/StandaloneMain.cpp, which checks the wrapper's settings file
# before the wrapper reads it.
function(varnel_add_standalone target edition product_name plugin_code)
    add_executable(${target}
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp
        ${CMAKE_SOURCE_DIR}/editions/StandaloneMain.cpp)
    varnel_plugin_definitions(${target} ${edition} "${product_name}" ${plugin_code})
    target_compile_definitions(${target} PRIVATE
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1
        JucePlugin_Build_Standalone=1)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${product_name}")
endfunction()

varnel_add_standalone(VarnelSuite Suite "Varnel Suite" 0x56727375)
varnel_add_standalone(VarnelLevels Levels "Varnel Levels" 0x56726c76)
varnel_add_standalone(VarnelSpectrum Spectrum "Varnel Spectrum" 0x56727370)
varnel_add_standalone(VarnelGonio Gonio "Varnel Gonio" 0x5672676e)
varnel_add_standalone(VarnelSpectrogram Spectrogram "Varnel Spectrogram" 0x56727367)
