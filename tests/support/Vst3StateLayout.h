#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

/**
    The state that JUCE's VST3 wrapper saves: the processor's chunk, then
    the wrapper's private data behind eight zero bytes, its size in eight
    bytes (least significant first) and the mark "JUCEPrivateData". The
    private data is a tree, the host's bypass, as ValueTree::writeToStream
    writes it: its type's text, the count of its properties, each one's name
    and value, the count of its children and each child (a count as
    OutputStream::writeCompressedInt writes it).

    With it, private data that the wrapper never writes, whose counts JUCE's
    decoder trusts: each held the host for minutes, took memory without
    bound or overflowed the stack or a signed size.
*/
namespace vst3state
{
/** The mark that ends a state with private data. */
constexpr std::string_view mark ("JUCEPrivateData");

/** The bytes of the zeros in front of the private data, and of its size. */
constexpr size_t numberBytes = sizeof (juce::uint64);

/** The bytes around the private data: the zeros, its size and the mark. */
constexpr size_t framing = numberBytes + numberBytes + mark.size();

/** A state laid out as the wrapper lays it out. */
inline juce::MemoryBlock withPrivateData (const juce::MemoryBlock& processorChunk, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream state;
    state << processorChunk;
    state.writeInt64 (0);
    state << privateData;
    state.writeInt64 ((juce::int64) privateData.getSize());
    state.write (mark.data(), mark.size());
    return state.getMemoryBlock();
}

/** The tree that the wrapper keeps as its private data. */
inline juce::ValueTree privateTree (bool bypassed)
{
    return juce::ValueTree ("JUCEPrivateData", {{"Bypass", bypassed}});
}

/** Private data that holds the tree. */
inline juce::MemoryBlock privateDataOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** Where a state of the given size states the size of its private data. */
inline size_t privateDataSizeAt (size_t stateSize)
{
    return stateSize - mark.size() - numberBytes;
}

/** The most private data that a state of the given size holds. */
inline size_t mostPrivateDataIn (size_t stateSize)
{
    return stateSize - framing;
}

/** The number in the eight bytes from the given one on. */
inline juce::uint64 numberAt (const char* bytes)
{
    juce::uint64 number;
    std::memcpy (&number, bytes, numberBytes);
    return juce::ByteOrder::swapIfBigEndian (number);
}

inline bool endsInMark (const char* bytes, size_t size)
{
    return size >= mark.size() && std::string_view (bytes + size - mark.size(), mark.size()) == mark;
}

/** The size of the private data, stated in the eight bytes in front of the mark. */
inline juce::uint64 statedSize (const char* bytes, size_t size)
{
    return numberAt (bytes + privateDataSizeAt (size));
}

/** A state with another size stated for its private data. */
inline juce::MemoryBlock withPrivateDataSize (juce::MemoryBlock state, juce::uint64 stated)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (stated);
    std::memcpy (static_cast<char*> (state.getData()) + privateDataSizeAt (state.getSize()), &littleEndian, numberBytes);
    return state;
}

/** Whether the data states private data that its bytes cannot hold. The
    wrapper looks for private data behind a processor chunk when the state
    ends in the mark with room for a size in front of it. */
inline bool statesMoreThanItHolds (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    if (size < mark.size() + numberBytes || !endsInMark (bytes, size))
        return false;

    return size < framing || statedSize (bytes, size) > mostPrivateDataIn (size);
}

/** The two parts of a state. */
struct Parts
{
    juce::MemoryBlock processorChunk, privateData;
};

/** A state's parts, as laid out; nothing for data not laid out so. */
inline std::optional<Parts> split (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    if (size < framing || !endsInMark (bytes, size) || statedSize (bytes, size) > mostPrivateDataIn (size))
        return {};

    const auto dataSize = (size_t) statedSize (bytes, size);
    const auto dataStart = privateDataSizeAt (size) - dataSize;

    if (numberAt (bytes + dataStart - numberBytes) != 0)
        return {};

    return Parts {juce::MemoryBlock (bytes, dataStart - numberBytes), juce::MemoryBlock (bytes + dataStart, dataSize)};
}

/** Writes a tree's stream piece by piece, as ValueTree::writeToStream
    would, with any counts. */
struct TreeStream
{
    juce::MemoryOutputStream out;

    TreeStream& type (const char* name)
    {
        out.writeString (name);
        return *this;
    }

    TreeStream& count (int number)
    {
        out.writeCompressedInt (number);
        return *this;
    }

    TreeStream& byte (int value)
    {
        out.writeByte ((char) value);
        return *this;
    }

    juce::MemoryBlock data() const { return out.getMemoryBlock(); }
};

/** The largest count: 2^31 - 1. */
constexpr int mostCount = std::numeric_limits<int>::max();

/** A tree of as many properties as the largest count. */
inline juce::MemoryBlock mostProperties()
{
    return TreeStream().type ("a").count (mostCount).data();
}

/** The wrapper's tree with its bypass property an array of as many
    elements: the property's size in bytes, the mark of an array, the count. */
inline juce::MemoryBlock mostArrayElements()
{
    return TreeStream().type ("JUCEPrivateData").count (1).type ("Bypass").count (2).byte (7).count (mostCount).data();
}

/** A tree of as many children. */
inline juce::MemoryBlock mostChildren()
{
    return TreeStream().type ("a").count (0).count (mostCount).data();
}

/** Trees nested the given number deep, each the one child of the last,
    which the decoder reads by recursion: five bytes a tree. */
inline juce::MemoryBlock nestedTrees (int depth)
{
    TreeStream nested;
    for (int i = 0; i < depth; ++i)
        nested.type ("a").count (0).count (1);

    return nested.data();
}
} // namespace vst3state
