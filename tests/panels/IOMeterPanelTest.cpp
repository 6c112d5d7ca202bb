#include "panels/IOMeterPanel.h"
#include <gtest/gtest.h>

// A meter panel laid out at its size in the editor, switched between PEAK and RMS after its
// layout, as the chart panel does when the stored meter type changes.
TEST (IOMeterPanel, ASwitchedTypeRescalesTheSegmentsAndTheScaleWithoutANewLayout)
{
    const struct { int type; float perDb; int unlitAtMinus12; int labels; float spacing; const char* text; } cases[] {
        { 1, 56.0f / 27.0f, 25, 10, 37.0f, "RMS" },
        { 0, 56.0f / 18.0f, 47, 7, 56.0f, "PEAK" },
    };

    for (bool output : { false, true })
    {
        IOMeterPanel panel (output);
        panel.setBounds (0, 0, 78, 432);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);
            panel.setMeterType (c.type);
            panel.setLevel (0, -12.0f);
            EXPECT_EQ (panel.getTypeText(), c.text);
            EXPECT_FLOAT_EQ (panel.getBar (0).getSegmentsPerDb(), c.perDb);
            EXPECT_FLOAT_EQ (panel.getMarker (1).getSegmentsPerDb(), c.perDb);
            EXPECT_EQ (panel.getBar (0).getUnlitSegments(), c.unlitAtMinus12);

            const auto& labels = panel.getRuler().getLabels();
            ASSERT_EQ ((int) labels.size(), c.labels);
            EXPECT_NEAR (labels[1].getBounds().getCentreY() - labels[0].getBounds().getCentreY(), c.spacing, 1.0f);
        }
    }
}

TEST (IOMeterPanel, TheRouteCaptionIsWholeAndLegibleAtTheSmallestScale)
{
    for (bool output : { false, true })
    {
        IOMeterPanel panel (output);
        panel.setBounds (0, 0, 78, 432);
        const auto& label = panel.getRouteLabel();
        EXPECT_EQ (label.getText(), output ? "OUTPUT" : "INPUT");

        // At 0.85 (0.68 of the design size) its capitals stand some 6 pixels high, and the
        // word fits its box unsqueezed.
        const auto font = label.getFont();
        EXPECT_GE (font.getHeight() * 0.72f * 0.68f, 6.0f);
        const auto room = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        EXPECT_LE (font.getStringWidthFloat (label.getText()), (float) room.getWidth()) << label.getText();
        EXPECT_LE (font.getHeight(), (float) room.getHeight());
    }
}
