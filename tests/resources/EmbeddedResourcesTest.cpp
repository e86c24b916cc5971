/*
 * Tests the resources compiled into BinaryData. The set of names must match exactly. Each SVG must
 * parse into a Drawable whose bounds equal its canvas, draw visible ink and stay within the
 * canvas. The icons marked recolourable must become the accent colour alone once white is
 * replaced. The two filter curves must slope opposite ways and mirror each other.
 */
#include "support/Rendering.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
// Parses the embedded bytes into a Drawable; a null result means they could not be read.
std::unique_ptr<juce::Drawable> load (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// Stretches the drawable over the whole image, so a drawable whose bounds equal the canvas is
// drawn at one unit per pixel.
juce::Image draw_at (juce::Drawable& drawable, int width, int height)
{
    return rendering::draw (width, height, [&] (juce::Graphics& g)
    {
        drawable.drawWithin (g, { 0.0f, 0.0f, (float) width, (float) height },
                             juce::RectanglePlacement::stretchToFit, 1.0f);
    });
}

TEST (EmbeddedResources, AreExactlyTheArtworkAndTheFont)
{
    std::set<std::string> names;

    // namedResourceList holds namedResourceListSize names. A set ignores their order, but any
    // extra or missing resource fails the comparison.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        names.insert (BinaryData::namedResourceList[i]);

    const std::set<std::string> expected { "emblem_svg", "wordmark_svg", "settings_icon_svg", "notes_icon_svg",
                                           "filter_curve_falling_svg", "filter_curve_rising_svg",
                                           "knob_back_svg", "knob_front_svg", "roboto_medium_ttf" };
    EXPECT_EQ (names, expected);
}

struct Artwork
{
    const char* name;
    const char* data;
    int size;
    // The bounds the parsed drawable must report, and the image size it is drawn at.
    juce::Rectangle<float> canvas;
    // Marks the icons whose white is replaced in the recolouring test.
    bool recolourable;
};

const Artwork artwork[] = {
    { "emblem", BinaryData::emblem_svg, BinaryData::emblem_svgSize, { 0, 0, 64, 64 }, false },
    { "wordmark", BinaryData::wordmark_svg, BinaryData::wordmark_svgSize, { 0, 0, 160, 24 }, false },
    { "settings icon", BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize, { 0, 0, 48, 48 }, true },
    { "notes icon", BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize, { 0, 0, 500, 150 }, true },
    { "falling curve", BinaryData::filter_curve_falling_svg, BinaryData::filter_curve_falling_svgSize, { 0, 0, 500, 150 }, true },
    { "rising curve", BinaryData::filter_curve_rising_svg, BinaryData::filter_curve_rising_svgSize, { 0, 0, 500, 150 }, true },
    { "knob back", BinaryData::knob_back_svg, BinaryData::knob_back_svgSize, { 0, 0, 200, 200 }, false },
    { "knob front", BinaryData::knob_front_svg, BinaryData::knob_front_svgSize, { 0, 0, 200, 200 }, false },
};

TEST (EmbeddedResources, EveryImageParsesOntoItsCanvas)
{
    for (const auto& art : artwork)
    {
        const auto drawable = load (art.data, art.size);
        ASSERT_NE (drawable, nullptr) << art.name;
        EXPECT_EQ (drawable->getDrawableBounds(), art.canvas) << art.name;

        // Something is drawn, and nothing outside the canvas.
        const auto image = draw_at (*drawable, (int) art.canvas.getWidth(), (int) art.canvas.getHeight());
        int inked = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        // More than one pixel in fifty must carry ink: for the 64 by 64 emblem, more than 81 of
        // 4096.
        EXPECT_GT (inked, image.getWidth() * image.getHeight() / 50) << art.name;

        // Half a unit of slack on each side allows outline bounds that lie on the canvas edge.
        EXPECT_TRUE (art.canvas.expanded (0.5f).contains (drawable->getOutlineAsPath().getBounds())) << art.name;
    }
}

TEST (EmbeddedResources, IconsTurnWhollyIntoTheAccentWhenWhiteIsReplaced)
{
    // The accent as ARGB, fully opaque.
    const juce::Colour accent (0xFF1C91AB);

    for (const auto& art : artwork)
    {
        if (! art.recolourable)
            continue;

        auto drawable = load (art.data, art.size);
        // replaceColour reports whether there was any white to replace.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::white, accent)) << art.name;

        // Every inked pixel is the accent at some coverage: no white, grey or other colour left.
        const auto image = draw_at (*drawable, (int) art.canvas.getWidth(), (int) art.canvas.getHeight());
        int solid = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // Pixels under about a quarter coverage are skipped; only those with enough ink
                // are held to the accent.
                if (pixel.getAlpha() < 64)
                    continue;

                // withAlpha (1.0f) takes coverage out, so only the colour itself is compared.
                ASSERT_TRUE (rendering::near (pixel.withAlpha (1.0f), accent, 6))
                    << art.name << " at " << x << ", " << y << ": " << pixel.toString();
                // At least one fully covered pixel must exist, so faint ink alone cannot pass.
                solid += pixel.getAlpha() == 255 ? 1 : 0;
            }

        EXPECT_GT (solid, 0) << art.name;
    }
}

/** Mean row of the inked pixels in a column band, or -1 when the band is empty. */
float mean_inked_row (const juce::Image& image, int first_column, int last_column)
{
    // Each pixel is weighted by its alpha: full ink at rows 10 and 20 of a band gives 15. A band
    // with no ink has zero weight and returns -1.
    double sum = 0.0, weight = 0.0;

    for (int x = first_column; x <= last_column; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto alpha = image.getPixelAt (x, y).getFloatAlpha();
            sum += alpha * y;
            weight += alpha;
        }

    return weight > 0.0 ? (float) (sum / weight) : -1.0f;
}

TEST (EmbeddedResources, FilterCurvesAreMirrorImagesThatFallAndRise)
{
    const auto falling = load (BinaryData::filter_curve_falling_svg, BinaryData::filter_curve_falling_svgSize);
    const auto rising = load (BinaryData::filter_curve_rising_svg, BinaryData::filter_curve_rising_svgSize);
    const auto falling_image = draw_at (*falling, 500, 150);
    // Rows count down from the top of the 150-row image, so a mean under 75 lies in the upper half
    // and one above 110 lies near the bottom.
    const auto rising_image = draw_at (*rising, 500, 150);

    // Low-pass: level on the left, down to the floor on the right.
    EXPECT_LT (mean_inked_row (falling_image, 20, 60), 75.0f);
    EXPECT_NEAR (mean_inked_row (falling_image, 20, 60), mean_inked_row (falling_image, 120, 160), 2.0f);
    EXPECT_GT (mean_inked_row (falling_image, 455, 475), 110.0f);

    // Pixel (x, y) of the falling curve is compared with pixel (499 - x, y) of the rising one.
    // Fewer than 100 of the 75000 pairs may differ in alpha by more than 64.
    int differing = 0;

    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 500; ++x)
            differing += std::abs (falling_image.getPixelAt (x, y).getAlpha()
                                   - rising_image.getPixelAt (499 - x, y).getAlpha()) > 64 ? 1 : 0;

    EXPECT_LT (differing, 100);
}
} // namespace
