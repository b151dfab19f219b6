#include "KeptGradients.h"

#include "FastPaint.h"

void KeptGradients::fill (juce::Graphics& g, const juce::ColourGradient& gradient, const juce::Path& path)
{
    const auto [state, clip] = FastPaint::argbTarget (g);
    if (clip == nullptr || gradient.isRadial)
    {
        g.setGradientFill (gradient);
        g.fillPath (path);
        return;
    }

    // The renderer's steps: the path's edge table over the clip's bounds,
    // cut to the clip's rectangles, then filled from the colour table.
    const auto mapping = state->transform.getTransformWith ({});
    auto shape = FastPaint::clippedEdgeTable (*clip, path, mapping);
    if (shape.isEmpty())
        return;

    const auto& table = tableFor (gradient, mapping);
    const juce::Image::BitmapData target (state->image, juce::Image::BitmapData::readWrite);
    juce::RenderingHelpers::EdgeTableFillers::renderGradient (shape, target, table.deviceGradient, table.deviceTransform, table.colours, table.numColours,
                                                              table.translation, (juce::PixelARGB*) nullptr);
}

const KeptGradients::Table& KeptGradients::tableFor (const juce::ColourGradient& gradient, const juce::AffineTransform& mapping)
{
    for (const auto& table : tables)
        if (table.gradient == gradient && table.mapping == mapping)
            return table;

    // A handful are drawn at a time; any others are from an earlier size or palette.
    if (tables.size() >= 16)
        tables.clear();

    Table table;
    table.gradient = table.deviceGradient = gradient;
    table.mapping = mapping;
    table.deviceTransform = mapping.translated (-0.5f, -0.5f);
    table.deviceGradient.multiplyOpacity (1.0f); // the opacity of a gradient fill type

    table.translation = table.deviceTransform.isOnlyTranslation();
    if (table.translation)
    {
        table.deviceGradient.point1.applyTransform (table.deviceTransform);
        table.deviceGradient.point2.applyTransform (table.deviceTransform);
        table.deviceTransform = {};
    }

    table.numColours = table.deviceGradient.createLookupTable (table.deviceTransform, table.colours);
    tables.push_back (std::move (table));
    return tables.back();
}
