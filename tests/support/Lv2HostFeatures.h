#pragma once

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

/**
    The features that an LV2 host hands a plug-in as it instantiates it, as
    the Scope plug-in asks for them: a URID map of the host's own, the
    promise of a bounded block length, and the options with the largest
    block.
*/
class Lv2HostFeatures
{
public:
    explicit Lv2HostFeatures (int32_t largestBlock) :
        maxBlockLength (largestBlock)
    {
    }

    // The features point into the object.
    Lv2HostFeatures (const Lv2HostFeatures&) = delete;
    Lv2HostFeatures& operator= (const Lv2HostFeatures&) = delete;

    /** The id of a URI, the same each time for the same URI. */
    LV2_URID map (const char* uri) { return mapUri (this, uri); }

    /** The features, in a list that ends in nullptr. */
    const LV2_Feature* const* list() const { return features.data(); }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle self, const char* uri)
    {
        auto& uris = static_cast<Lv2HostFeatures*> (self)->uris;
        const auto found = std::find (uris.begin(), uris.end(), uri);

        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    /** The URIs mapped so far; a URI's id is its place in the list plus one. */
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature {this, mapUri};
    int32_t maxBlockLength;
    std::array<LV2_Options_Option, 2> options {
        LV2_Options_Option {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                            map (LV2_ATOM__Int), &maxBlockLength},
        LV2_Options_Option {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapping {LV2_URID__map, &mapFeature};
    LV2_Feature bounded {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature optionList {LV2_OPTIONS__options, options.data()};
    std::array<const LV2_Feature*, 4> features {&mapping, &bounded, &optionList, nullptr};
};
