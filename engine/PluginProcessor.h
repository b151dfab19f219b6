#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../editions/Edition.h"
#include "LoudnessMeter.h"
#include "RefusableState.h"
#include "StereoRingBuffer.h"
#include "SystemAudioCapture.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    The analyser's audio processor.

    Passes audio through with input gain, a monitoring channel mode, output
    gain and dim, and records the signal after the input gain for the views:
    the ring buffer, the loudness meter and two decaying peaks. While system
    audio is captured, the capture feeds those instead and the processor
    plays nothing.
*/
class VarnelAudioProcessor : public juce::AudioProcessor,
                             public RefusableState
{
public:
    /** A processor of the given edition, which holds for its whole life. */
    explicit VarnelAudioProcessor (Edition = Edition::Suite);
    ~VarnelAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Refuses a chunk that is no binary XML block around a parameter tree of
        this processor's type (VarnelState::xmlFromChunk): an empty one,
        another plug-in's, or one over the document limits. */
    bool restoreState (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Switches system-audio capture on or off (message thread) and records
        the choice in the state property "sysAudio". The switch is on only
        while a capture runs, which includes one still waiting for its sound
        server: where none can start (a build without capture) it stays, or
        goes, off. Never waits for the sound server. */
    void setSystemAudio (bool on);

    /** What the switched-on capture hears, as its thread last published it
        (message thread): whether what the computer plays arrives, or a sound
        server or its output is missing, so that a capture waiting for sound
        is not taken for a quiet one. Receiving while no capture exists, as
        nothing is then missing. */
    SystemAudioCapture::Reception systemAudioReception() const;

    /** Ring size for a block length: four blocks, at least 524288, a power of two. */
    static int ringSizeForBlock (int samplesPerBlock) noexcept;

    static constexpr int defaultRingSize = 524288;

    const Edition edition;
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<int> uiW;
    std::atomic<int> uiH;
    std::atomic<int> uiMeterW {264};
    std::atomic<float> uiFracSpec {0.56f};
    std::atomic<float> uiFracScope {0.6f};
    std::atomic<float> uiFracSg {0.5f};
    std::atomic<int> uiCompact {0};

    StereoRingBuffer ring;
    LoudnessMeter loudness;
    std::atomic<float> peakL {0.0f};
    std::atomic<float> peakR {0.0f};
    std::atomic<double> analysisRate {44100.0};
    std::vector<float> captureL, captureR;
    double hostRate = 44100.0;
    std::atomic<bool> sysAudioActive {false};
    std::unique_ptr<SystemAudioCapture> capture;

private:
    /** Sets the "theme" parameter to the shared theme preference, when one is stored. */
    void applyThemePreference();

    /** Publishes the rate of the samples that follow, with a history that
        starts afresh (the analysis writer's thread): samples are only ever
        analysed at the rate they were recorded at. Neither allocates nor waits. */
    void restartAnalysis (double rate) noexcept;

    /** Writes one block of the analysed signal into the ring, meter and peaks. */
    void feedAnalysis (const float* left, const float* right, int n) noexcept;

    /** Destroys the capture, prepares the meter for the host rate and only
        then clears the switch, so that the audio path resumes on a quiet meter. */
    void endCapture();

    /** Receives captured system audio on the capture thread. */
    void captureCallback (const float* left, const float* right, int frames, double rate);

    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::atomic<float>* dim = nullptr;
    std::atomic<float>* dimAmount = nullptr;
    std::atomic<float>* channelMode = nullptr;

    /** True while processBlock is at its analysis feed (audio thread). */
    std::atomic<bool> audioFeeding {false};

    /** True once the running capture has taken the analysis over from the
        audio thread (capture thread; cleared when capture switches on). */
    std::atomic<bool> captureOwnsAnalysis {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelAudioProcessor)
};
