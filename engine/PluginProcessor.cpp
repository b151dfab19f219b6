#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"

#include "ThemePreference.h"
#include "VarnelState.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID pid (const char* id)
{
    return {id, 1};
}

void addFloat (Layout& layout, const char* id, const char* name, float min, float max, float step, float def, float centre = 0.0f)
{
    juce::NormalisableRange<float> range (min, max, step);
    if (centre > 0.0f)
        range.setSkewForCentre (centre);

    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, def));
}

void addBool (Layout& layout, const char* id, const char* name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, def));
}

const juce::StringArray colourMaps {"Classic", "Magma", "Ice", "Fire", "Aurora", "Mono"};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VarnelAudioProcessor::createParameterLayout()
{
    Layout l;

    addChoice (l, "fftSize", "FFT Size", {"512", "1024", "2048", "4096", "8192", "16384", "32768"}, 5);
    addFloat (l, "tilt", "Tilt", 0.0f, 6.0f, 0.1f, 2.0f);
    addFloat (l, "specSmooth", "Smoothing", 0.0f, 0.95f, 0.01f, 0.3f);
    addFloat (l, "specRange", "Spectrum Range", 48.0f, 132.0f, 6.0f, 90.0f);
    l.add (std::make_unique<juce::AudioParameterInt> (pid ("specBands"), "Bands", 0, 320, 0));
    addBool (l, "specFreqColor", "Spectrum Freq Colour", true);
    addBool (l, "specHistory", "Spectrum History", true);
    addBool (l, "specPiano", "Spectrum Piano", false);
    addChoice (l, "specRefFactory", "Reference Curve", {"Off", "Pink", "Natural", "Master"}, 0);
    addBool (l, "specRefDiff", "Reference Difference", false);
    addBool (l, "specRefMatch", "Reference Loudness Match", true);

    addBool (l, "spectrogram", "Spectrogram", false);
    addChoice (l, "sgScale", "Spectrogram Scale", {"Log", "Linear", "Mel"}, 0);
    addChoice (l, "sgColour", "Spectrogram Colour", colourMaps, 0);
    addFloat (l, "sgFloor", "Spectrogram Floor", -120.0f, -40.0f, 1.0f, -100.0f);
    addFloat (l, "sgBias", "Spectrogram Bias", -1.0f, 1.0f, 0.01f, 0.0f);
    addBool (l, "sgFreeze", "Spectrogram Freeze", false);
    addBool (l, "sgSplit", "Spectrogram Split View", false);

    addFloat (l, "scopeMs", "Scope Time", 10.0f, 5000.0f, 1.0f, 3000.0f, 500.0f);
    addBool (l, "scopeFree", "Scope Free Run", false);
    addBool (l, "scopeFreeze", "Scope Freeze", false);
    addFloat (l, "scopeZoom", "Scope Zoom", 0.25f, 4.0f, 0.01f, 1.0f, 1.0f);
    addChoice (l, "scopeColorMode", "Scope Colour", {"Static", "Multi-Band", "Color Map", "Spectral"}, 3);
    addChoice (l, "scopeColorMap", "Scope Map", colourMaps, 0);
    addFloat (l, "scopeBright", "Scope Brightness", 0.25f, 4.0f, 0.01f, 1.6f, 1.0f);
    addFloat (l, "scopeAntiFlicker", "Scope Anti-Flicker", 0.0f, 1.0f, 0.01f, 0.35f);
    addBool (l, "scopeMirror", "Scope Mirror", true);
    addBool (l, "scopePeakHist", "Scope Peak History", false);

    addFloat (l, "gonioGain", "Gonio Gain", 0.5f, 3.0f, 0.1f, 0.5f);
    addChoice (l, "gonioMode", "Gonio Mode", {"Lissajous", "Polar Sample", "Polar Level"}, 1);
    addBool (l, "gonioGuides", "Gonio Guides", true);
    addBool (l, "gonioNormalize", "Gonio Normalize", false);
    addFloat (l, "gonioPersist", "Gonio Persistence", 0.0f, 1.0f, 0.01f, 0.55f);
    addChoice (l, "gonioDetect", "Gonio Detection", {"Peak", "RMS", "Envelope"}, 0);
    addFloat (l, "gonioDotSize", "Gonio Dot Size", 0.5f, 4.0f, 0.5f, 0.5f);

    addChoice (l, "channelMode", "Channel", {"Stereo", "Mid", "Side", "Left", "Right"}, 0);
    addChoice (l, "focus", "Focus", {"Full", "Low", "Mid", "High"}, 0);

    addChoice (l, "loudTarget", "Loudness Target",
               {"Off", "Spotify", "YouTube", "Apple Music", "Tidal", "Amazon", "Deezer", "Club / DJ", "EBU R128", "ATSC A/85"}, 0);
    addFloat (l, "meterSpeed", "Meter Speed", 0.0f, 1.0f, 0.01f, 0.5f);
    addFloat (l, "vuRef", "VU Reference", -24.0f, -6.0f, 1.0f, -6.0f);
    addChoice (l, "meterScale", "Meter Scale", {"Normal", "K-20", "K-14", "K-12"}, 0);

    addFloat (l, "inputGain", "Input Gain", -6.0f, 6.0f, 0.1f, 0.0f);
    addFloat (l, "outputGain", "Output Gain", -6.0f, 6.0f, 0.1f, 0.0f);
    addBool (l, "dim", "Dim", false);
    addFloat (l, "dimAmount", "Dim Amount", 3.0f, 30.0f, 0.5f, 6.0f);
    addBool (l, "staticColor", "Static Colour", false);
    addChoice (l, "theme", "Theme", {"RGB", "Neon", "Mono", "Vintage"}, 0);

    return l;
}

VarnelAudioProcessor::VarnelAudioProcessor (Edition e) :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    edition (e),
    apvts (*this, nullptr, "PARAMS", createParameterLayout()),
    uiW (Editions::facts (e).window.width.defaultValue),
    uiH (Editions::facts (e).window.height.defaultValue),
    inputGain (apvts.getRawParameterValue ("inputGain")),
    outputGain (apvts.getRawParameterValue ("outputGain")),
    dim (apvts.getRawParameterValue ("dim")),
    dimAmount (apvts.getRawParameterValue ("dimAmount")),
    channelMode (apvts.getRawParameterValue ("channelMode"))
{
    apvts.state.setProperty (VarnelState::schemaProperty, VarnelState::currentSchema, nullptr);
    applyThemePreference();

    ring.prepare (defaultRingSize);
    loudness.prepare (48000.0);
    analysisRate = 48000.0;

    if (wrapperType == wrapperType_Standalone && (bool) apvts.state.getProperty ("sysAudio", true))
        setSystemAudio (true);
}

VarnelAudioProcessor::~VarnelAudioProcessor()
{
    // The capture thread uses the members below; it ends before any of them.
    capture.reset();
}

void VarnelAudioProcessor::applyThemePreference()
{
    if (const int theme = ThemePreference::load(); theme >= 0)
        if (auto* p = apvts.getParameter ("theme"))
            p->setValueNotifyingHost (p->convertTo0to1 ((float) theme));
}

const juce::String VarnelAudioProcessor::getName() const
{
    return Editions::facts (edition).name;
}

int VarnelAudioProcessor::ringSizeForBlock (int samplesPerBlock) noexcept
{
    const auto target = std::max<int64_t> (defaultRingSize, 4 * (int64_t) samplesPerBlock);
    int64_t size = 1;
    while (size < target)
        size *= 2;

    return (int) std::min<int64_t> (size, 1 << 30);
}

void VarnelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostRate = sampleRate;
    const int size = ringSizeForBlock (samplesPerBlock);

    if (sysAudioActive)
    {
        if (capture != nullptr)
            capture->stop();

        ring.prepare (size);
        peakL = 0.0f;
        peakR = 0.0f;

        // A capture that cannot start again hands the analysis back to the audio path.
        if (capture == nullptr || !capture->start())
            endCapture();

        return;
    }

    ring.prepare (size);
    restartAnalysis (sampleRate);
    loudness.prepare (sampleRate);
    peakL = 0.0f;
    peakR = 0.0f;
}

namespace
{
/** The largest finite |x[i]|, 0 for none. Taken on the bit patterns of |x|,
    which order like the magnitudes, so that the loop is a vectorised integer
    maximum; patterns at or above infinity's are the non-finite values. */
float blockPeak (const float* x, int n) noexcept
{
    constexpr int32_t magnitudeBits = 0x7fffffff, infinityBits = 0x7f800000;
    int32_t largest = 0;

    for (int i = 0; i < n; ++i)
    {
        int32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bits &= magnitudeBits;
        largest = std::max (largest, bits < infinityBits ? bits : 0);
    }

    float peak;
    std::memcpy (&peak, &largest, sizeof (peak));
    return peak;
}

void decayPeak (std::atomic<float>& peak, float blockMax) noexcept
{
    peak.store (std::max (blockMax, 0.85f * peak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}
} // namespace

void VarnelAudioProcessor::feedAnalysis (const float* left, const float* right, int n) noexcept
{
    ring.write (left, right, n);
    loudness.process (left, right, n);

    decayPeak (peakL, blockPeak (left, n));

    if (right == nullptr)
        peakR.store (peakL.load (std::memory_order_relaxed), std::memory_order_relaxed);
    else
        decayPeak (peakR, blockPeak (right, n));
}

void VarnelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (const float g = juce::Decibels::decibelsToGain (inputGain->load()); g != 1.0f)
        buffer.applyGain (g);

    // Bracketing the feed lets a starting capture, and a switch-off, see when
    // no block that read the switch as off is feeding the analysis any more.
    audioFeeding.store (true);
    const bool capturing = sysAudioActive.load();
    if (!capturing && channels >= 1)
        feedAnalysis (buffer.getReadPointer (0), channels >= 2 ? buffer.getReadPointer (1) : nullptr, n);
    audioFeeding.store (false);

    // The capture records all that the sound server's default output plays,
    // this program's own output included: while it runs, the program plays
    // nothing, so that its output never reaches the analysis and no loop can
    // build from its input through the output into the capture.
    if (capturing)
    {
        buffer.clear();
        return;
    }

    if (const int mode = (int) channelMode->load(); channels >= 2 && mode >= 1 && mode <= 4)
    {
        float* l = buffer.getWritePointer (0);
        float* r = buffer.getWritePointer (1);

        switch (mode)
        {
            case 1: // Mid
                for (int i = 0; i < n; ++i)
                    l[i] = r[i] = (l[i] + r[i]) * 0.5f;
                break;
            case 2: // Side
                for (int i = 0; i < n; ++i)
                {
                    const float s = (l[i] - r[i]) * 0.5f;
                    l[i] = s;
                    r[i] = -s;
                }
                break;
            case 3: juce::FloatVectorOperations::copy (r, l, n); break;  // Left
            default: juce::FloatVectorOperations::copy (l, r, n); break; // Right
        }
    }

    float g = juce::Decibels::decibelsToGain (outputGain->load());
    if (dim->load() > 0.5f)
        g *= juce::Decibels::decibelsToGain (-dimAmount->load());

    if (g != 1.0f)
        buffer.applyGain (g);
}

bool VarnelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.inputBuses.size() > 0 && layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessorEditor* VarnelAudioProcessor::createEditor()
{
    return new VarnelAudioProcessorEditor (*this);
}

void VarnelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = apvts.copyState();

    if (!copy.isValid())
        return;

    VarnelState::writeLayout (copy, {uiW, uiH, uiMeterW, uiFracSpec, uiFracScope, uiFracSg, uiCompact});

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VarnelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool VarnelAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = VarnelState::xmlFromChunk (data, sizeInBytes);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    VarnelState::replaceState (apvts, *xml);

    // The shared theme preference wins over the theme saved with the state.
    applyThemePreference();

    if (wrapperType == wrapperType_Standalone)
        setSystemAudio (VarnelState::readSwitch (apvts.state, "sysAudio", true));

    const auto layout = VarnelState::readLayout (apvts.state, Editions::facts (edition).window);
    uiW = layout.uiW;
    uiH = layout.uiH;
    uiMeterW = layout.uiMeterW;
    uiFracSpec = layout.uiFracSpec;
    uiFracScope = layout.uiFracScope;
    uiFracSg = layout.uiFracSg;
    uiCompact = layout.uiCompact;
    return true;
}

void VarnelAudioProcessor::setSystemAudio (bool on)
{
    const bool effective = on && SystemAudioCapture::isSupported();

    if (effective != sysAudioActive.load())
    {
        if (effective)
        {
            // Sized before the capture thread exists: the callback never allocates.
            captureL.assign ((size_t) SystemAudioCapture::maxBlockFrames, 0.0f);
            captureR.assign ((size_t) SystemAudioCapture::maxBlockFrames, 0.0f);
            captureOwnsAnalysis.store (false);

            capture = std::make_unique<SystemAudioCapture> ([this] (const float* l, const float* r, int frames, double rate)
                                                            { captureCallback (l, r, frames, rate); });

            // Raised before the start, so that the audio thread stops feeding
            // before the first captured block; a failed start hands back at once.
            sysAudioActive = true;
            if (!capture->start())
                endCapture();
        }
        else
        {
            endCapture();
        }
    }

    // The choice as made, also where capture cannot run now: the next
    // construction or restore that can capture applies it.
    apvts.state.setProperty ("sysAudio", on, nullptr);
}

SystemAudioCapture::Reception VarnelAudioProcessor::systemAudioReception() const
{
    return capture != nullptr ? capture->reception() : SystemAudioCapture::Reception::receiving;
}

void VarnelAudioProcessor::restartAnalysis (double rate) noexcept
{
    ring.restart ([this, rate]
                  { analysisRate = rate; });
}

void VarnelAudioProcessor::endCapture()
{
    capture.reset();

    // A block that read the switch as off before it went on may still be
    // feeding the meter; that feed ends within one block's work.
    while (audioFeeding.load())
        std::this_thread::yield();

    // No writer runs here: the capture is gone and the switch keeps the audio thread away.
    if (hostRate != analysisRate.load())
        restartAnalysis (hostRate);

    loudness.prepare (hostRate);
    sysAudioActive = false;
}

void VarnelAudioProcessor::captureCallback (const float* left, const float* right, int frames, double rate)
{
    // The audio thread may still be feeding a block for which it read
    // sysAudioActive as false. Blocks are dropped until it is seen outside
    // its feed: every later block of it reads the switch as on, so from then
    // on the ring and the meter have this thread as their only writer.
    if (!captureOwnsAnalysis.load (std::memory_order_relaxed))
    {
        if (audioFeeding.load())
            return;

        captureOwnsAnalysis.store (true, std::memory_order_relaxed);
    }

    if (rate != analysisRate.load())
    {
        restartAnalysis (rate);
        loudness.prepare (rate);
    }

    const float g = juce::Decibels::decibelsToGain (inputGain->load());

    if (g != 1.0f)
    {
        frames = std::min (frames, (int) captureL.size());
        juce::FloatVectorOperations::multiply (captureL.data(), left, g, frames);
        juce::FloatVectorOperations::multiply (captureR.data(), right, g, frames);
        left = captureL.data();
        right = captureR.data();
    }

    feedAnalysis (left, right, frames);
}
