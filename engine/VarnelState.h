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
    /** The largest document that is read, in bytes of UTF-8 text: the work
        of reading one grows with its size. A saved state is about 3 KB. */
    static constexpr int maxDocumentBytes = 1 << 20;

    /** The largest number of '<' characters a document may hold. It bounds
        the nesting depth that the recursive parser and the trees built from
        it meet; a saved state holds about fifty. */
    static constexpr int maxMarkup = 1024;

    /** The largest number of '=' characters a document may hold. Every
        attribute needs one, so this bounds the attributes, whose distinct
        names cost the parser time that grows with the square of their
        number; a saved state holds about a hundred. */
    static constexpr int maxAttributes = 1024;

    /** The largest number of '&' characters a document may hold. Each one
        starts an entity, which the parser adds to an attribute's value by
        growing it a few bytes at a time, so that a value's cost grows with
        its entities times its length; a saved state holds those of its
        preset name at most. */
    static constexpr int maxEntities = 1024;

    /** The longest "presetName" kept, in characters: that of the longest
        file name a system allows. */
    static constexpr int maxPresetNameLength = 255;

    /** Parses outside input as one XML document. Refused (nullptr): text
        that is not valid UTF-8 (overlong forms included), is longer than
        maxDocumentBytes, declares a DOCTYPE (entities, external files),
        holds more than maxMarkup '<', maxAttributes '=' or maxEntities '&'
        characters or a processing instruction inside its root element, and
        anything that does not parse. What is accepted parses in time
        proportional to its length. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    /** Reads a file from outside as one document (parseDocument): nullptr
        for a file that is missing, no regular file (RegularFile: a FIFO
        would block), larger than maxDocumentBytes or unreadable. The text
        is read as JUCE's parser reads a file: UTF-16 after its byte order
        mark, else UTF-8. */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

    /** Reads the XML document inside a binary XML block: nullptr unless the
        data is longer than the 8-byte header, starts with the block's magic
        number, declares a text length above 0 and the text parses. */
    static std::unique_ptr<juce::XmlElement> xmlFromChunk (const void* data, int sizeInBytes);

    /** Makes a document the parameter state, migrated. Only what the format
        defines is kept, so that the state saved afterwards is always one
        that parseDocument accepts:
        - the root properties "stateSchema", "sysAudio", "presetName",
          "flatColour" and the seven layout keys, each as its type (an
          integer, a fraction, a switch or a 32-bit ARGB colour, read as
          readInt, readFraction and readSwitch read them; a value that is
          not a finite number, and a preset name longer than
          maxPresetNameLength, count as missing);
        - one "PARAM" child with "id" and "value" for each parameter the
          document names, with the value of the last element of that "id",
          as the parameter tree reads them. A value that is not a finite
          number counts as missing: the parameter takes its default. A
          parameter the document does not name keeps its value, which its
          child then holds (the parameter tree would add one without a
          value, so that the next save and restore gave the default).
          Every value ends as its parameter holds it: held to its range and
          snapped to its steps, a choice as its index.
        The tree is never built by ValueTree::fromXml, which would decode
        attributes named "base64:..." as binary data of a size they state. */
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
