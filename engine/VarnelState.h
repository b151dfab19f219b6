#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The saved state's format: reading state chunks and preset documents
    safely, upgrading trees written under an older schema, and the window
    layout values with their defaults and limits.

    A chunk is JUCE's binary XML block around the parameter tree (root
    "PARAMS", one "PARAM" child per parameter) whose root also carries
    "stateSchema" and the seven layout keys.
*/
struct VarnelState
{
    /** The root property holding the schema mark. */
    inline static const juce::Identifier schemaProperty {"stateSchema"};

    /** The schema this build writes. */
    static constexpr int currentSchema = 2;

    /** Upgrades a parameter tree in place to the current schema: a schema-1
        tree (or one without a mark) has its theme index remapped. */
    static void migrate (juce::ValueTree& tree);

    /** The theme index of schema 2 for a theme index of schema 1. */
    static int migratedThemeIndex (int oldIndex) noexcept;

    //==============================================================================
    /** The largest number of '<' characters a document may hold. It bounds
        the nesting depth that the recursive parser and the trees built from
        it meet; a saved state holds about fifty. */
    static constexpr int maxMarkup = 1024;

    /** The largest number of '=' characters a document may hold. Every
        attribute needs one, so this bounds the attributes, whose distinct
        names cost the parser time that grows with the square of their
        number; a saved state holds about a hundred. */
    static constexpr int maxAttributes = 1024;

    /** Parses outside input as one XML document. Refused (nullptr): text
        that is not valid UTF-8 (overlong forms included), a document that
        declares a DOCTYPE (entities, external files), holds more than
        maxMarkup '<' or maxAttributes '=' characters or a processing
        instruction inside its root element, and anything that does not
        parse. Attributes that JUCE's value trees would read as binary data
        (names starting "base64:") are removed: the formats never write
        them. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    /** Reads the XML document inside a binary XML block: nullptr unless the
        data is longer than the 8-byte header, starts with the block's magic
        number, declares a text length above 0 and the text parses. */
    static std::unique_ptr<juce::XmlElement> xmlFromChunk (const void* data, int sizeInBytes);

    /** Makes a document the parameter state, migrated. A parameter value
        that is not a finite number counts as missing: the parameter takes
        its default, as one without a "PARAM" child does. */
    static void replaceState (juce::AudioProcessorValueTreeState& apvts, const juce::XmlElement& xml);

    //==============================================================================
    /** A layout value's default and limits (both limits included). */
    template <typename Type>
    struct Limits
    {
        Type defaultValue, lowest, highest;

        /** The same limits with another default. */
        constexpr Limits withDefault (Type value) const { return {value, lowest, highest}; }
    };

    /** The window size's defaults and limits, which differ by edition. */
    struct WindowLimits
    {
        Limits<int> width, height;
    };

    static constexpr Limits<int> meterWidth {264, 150, 480};
    static constexpr Limits<float> specFraction {0.56f, 0.25f, 0.8f};
    static constexpr Limits<float> scopeFraction {0.6f, 0.2f, 0.8f};
    static constexpr Limits<float> spectrogramFraction {0.5f, 0.2f, 0.8f};

    /** The seven layout values, named after their state keys. */
    struct Layout
    {
        int uiW, uiH, uiMeterW;
        float uiFracSpec, uiFracScope, uiFracSg;
        int uiCompact;
    };

    /** Writes the layout keys onto a tree: integers, and the fractions
        widened to double. */
    static void writeLayout (juce::ValueTree& tree, const Layout& layout);

    /** Reads the layout keys from a tree, each limited; a missing key takes
        its default. */
    static Layout readLayout (const juce::ValueTree& tree, const WindowLimits& window);

    /** Reads an integer property held to its limits. A missing or
        non-finite value gives the default; text that is no number reads as
        0; a fraction is truncated towards zero. */
    static int readInt (const juce::ValueTree& tree, const juce::Identifier& key, const Limits<int>& limits);

    /** Reads a fraction (a double narrowed to float) held to its limits. A
        missing or non-finite value gives the default; text that is no
        number reads as 0. */
    static float readFraction (const juce::ValueTree& tree, const juce::Identifier& key, const Limits<float>& limits);

    /** Reads a switch: on for a number other than 0 (its integer part) or
        the text "true" or "yes" in any case; fallback when missing. */
    static bool readSwitch (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);
};
