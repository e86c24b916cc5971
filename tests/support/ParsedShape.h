#pragma once

#include "processor/XmlShape.h"

#include <juce_core/juce_core.h>

#include <algorithm>

/** What the framework's parser read, counted as the shape walk counts: the independent truth
    the walk is held to, by the unit tests and the fuzz target alike. */
namespace parsed_shape
{
    inline void add (const juce::XmlElement& element, int level, xml_shape::Shape& shape)
    {
        // Text between tags is no element.
        if (element.isTextElement())
            return;

        ++shape.elements;
        shape.attributes += element.getNumAttributes();
        shape.depth = std::max (shape.depth, level);

        for (const auto* child : element.getChildIterator())
            add (*child, level + 1, shape);
    }

    /** The elements, attributes and depth under root; no text. */
    inline xml_shape::Shape of (const juce::XmlElement& root)
    {
        xml_shape::Shape shape;
        add (root, 1, shape);
        return shape;
    }

    inline bool same_counts (const xml_shape::Shape& a, const xml_shape::Shape& b)
    {
        return a.elements == b.elements && a.attributes == b.attributes && a.depth == b.depth;
    }

    inline juce::String describe (const xml_shape::Shape& shape)
    {
        return juce::String (shape.elements) + " elements, " + juce::String (shape.attributes) + " attributes, "
             + juce::String (shape.depth) + " deep";
    }
}
