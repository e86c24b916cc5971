/*
 * Tests that a ColourScheme holds the expected panel colours in their order. It also tests that
 * SharedResourcePointer gives every holder one shared instance and builds a fresh one once the
 * last holder has gone.
 */
#include "editor/ColourScheme.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
TEST (ColourScheme, HoldsTheSeventeenPanelColours)
{
    const ColourScheme scheme;
    const juce::uint32 expected[] = { 0xFF1C91AB, 0xFF199143, 0xFFCCB51F, 0xFFD8504D, 0xFFC67624, 0xFF96CA30,
                                      0xFF4BC89A, 0xFFDD42C2, 0xFF9731C2, 0xFF303030, 0xFFBDBDBD, 0xFF272727,
                                      0xFF232323, 0xFF000000, 0xFF232323, 0xFFFFFFFF, 0xFF1C91AB };

    // ASSERT rather than EXPECT: a size mismatch ends the test here, so the loop never indexes
    // past either array.
    ASSERT_EQ (scheme.colours.size(), std::size (expected));

    for (size_t i = 0; i < scheme.colours.size(); ++i)
        EXPECT_EQ (scheme.colours[i].getARGB(), expected[i]) << i;
}

TEST (ColourScheme, OneObjectServesAllHoldersAndGoesWithTheLast)
{
    const ColourScheme* first_object = nullptr;

    {
        juce::SharedResourcePointer<ColourScheme> editor_hold;
        juce::SharedResourcePointer<ColourScheme> panel_hold;
        // The address is kept so the other holder can be compared with it, and so the two scopes
        // can be told apart.
        first_object = &panel_hold.getObject();

        EXPECT_EQ (&editor_hold.getObject(), first_object);
        // Both holders count toward the reference count on the shared object.
        EXPECT_EQ (panel_hold.getReferenceCount(), 2);
    }

    // With every holder gone the palette was deleted; the next holder builds it anew, whole.
    juce::SharedResourcePointer<ColourScheme> next_editor;
    EXPECT_EQ (next_editor.getReferenceCount(), 1);
    // A rebuilt palette gives the accent the same colour as its first entry, as the expected table
    // does.
    EXPECT_EQ (next_editor->colours[ColourScheme::accent], next_editor->colours[0]);
}
} // namespace
