#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// Readable failure messages for the framework's geometry in GoogleTest assertions.
namespace juce
{
    template <typename Type>
    void PrintTo (const Rectangle<Type>& rectangle, std::ostream* stream)
    {
        *stream << "(" << rectangle.toString() << ")";
    }
}
