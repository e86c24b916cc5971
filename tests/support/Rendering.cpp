/*
 * Paints components and drawings into transparent ARGB images in memory, compares colours channel
 * by channel, saves images as PNG files, and swaps the process-wide default look-and-feel.
 * snapshot and draw_scaled both go through draw, which creates the image and the Graphics that
 * paints into it.
 */
#include "support/Rendering.h"

#include <cstdlib>

namespace rendering
{
    juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        // The final true clears the pixels, so anything left unpainted stays fully transparent.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    juce::Image snapshot (juce::Component& component)
    {
        return draw (component.getWidth(), component.getHeight(),
                     [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
    }

    juce::Image draw_scaled (juce::Component& component, int scale)
    {
        // The image and the transform grow by the same factor: a 100x40 component at scale 2
        // paints into a 200x80 image.
        return draw (component.getWidth() * scale, component.getHeight() * scale, [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            component.paintEntireComponent (g, true);
        });
    }

    bool write_artefact (const juce::Image& image, const juce::String& file_name)
    {
        const auto file = juce::File (ORVESSANDRE_ARTEFACT_DIR).getChildFile (file_name);
        file.getParentDirectory().createDirectory();
        // A FileOutputStream appends to an existing file, so the old file is deleted first to
        // leave only the new PNG.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    namespace
    {
    int channel_distance (juce::Colour a, juce::Colour b)
    {
        // The largest single-channel gap: alpha 255 against 253 and red 10 against 14 give 4.
        return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                           std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }
    } // namespace

    bool near (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return channel_distance (actual, expected) <= tolerance;
    }

    ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel (juce::LookAndFeel& look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        // Clearing the cache makes later font lookups go through the newly installed
        // look-and-feel.
        juce::Typeface::clearTypefaceCache();
    }

    ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
}
