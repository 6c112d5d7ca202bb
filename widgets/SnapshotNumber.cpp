/*
 * Builds a two-digit segment display once, in the segment table's units, then only scales and
 * moves it. The constructor turns the tables into two paths: every segment of both cells, and just
 * those that form the number. layOutDigits derives the transform that fits them to the plate, and
 * paintButton fills both paths through it, so a new plate size rebuilds neither. Nothing is drawn
 * until setFaceBounds has given a non-empty plate.
 */
#include "widgets/SnapshotNumber.h"

namespace
{
    struct Segment
    {
        // x and y alternate, so the count has to be even: addSegment steps two floats at a time
        // and stops only on reaching the end exactly.
        std::initializer_list<float> xy;
    };

    // One digit cell: 16 segment outlines and a dot, in design units (y down).
    const Segment segments[] {
        { { 12.3f, 7.67f, 15.8f, 7.67f, 15.54f, 8.88f, 12.59f, 8.88f, 11.9f, 8.07f } },                        // 0 top, left half
        { { 16.08f, 7.68f, 18.84f, 7.68f, 19.11f, 8.04f, 18.13f, 8.87f, 15.83f, 8.87f } },                     // 1 top, right half
        { { 18.19f, 13.65f, 18.69f, 13.65f, 19.58f, 8.69f, 19.25f, 8.25f, 18.31f, 9.05f, 17.56f, 13.18f } },   // 2 upper right
        { { 17.22f, 15.08f, 18.21f, 14.41f, 18.57f, 14.41f, 17.71f, 19.29f, 17.21f, 19.81f, 16.51f, 19.03f } },// 3 lower right
        { { 13.98f, 20.36f, 16.63f, 20.35f, 17.01f, 19.98f, 16.34f, 19.18f, 14.18f, 19.18f } },                // 4 bottom, right half
        { { 10.77f, 19.18f, 13.88f, 19.18f, 13.66f, 20.36f, 10.21f, 20.36f, 9.84f, 19.99f } },                 // 5 bottom, left half
        { { 10.23f, 14.3f, 10.74f, 14.3f, 11.4f, 14.77f, 10.66f, 18.95f, 9.66f, 19.83f, 9.3f, 19.5f } },       // 6 lower left
        { { 10.33f, 13.76f, 10.75f, 13.76f, 11.68f, 13.1f, 12.39f, 9.05f, 11.72f, 8.24f, 11.23f, 8.74f } },    // 7 upper left
        { { 11.63f, 13.44f, 14.62f, 13.44f, 14.4f, 14.62f, 11.63f, 14.62f, 10.82f, 14.01f } },                 // 8 middle, left half
        { { 14.88f, 13.43f, 17.5f, 13.43f, 18.3f, 14.03f, 17.49f, 14.62f, 14.66f, 14.62f } },                  // 9 middle, right half
        { { 16.3f, 9.15f, 15.08f, 9.15f, 14.6f, 11.84f, 14.6f, 13.25f, 15.12f, 13.25f, 15.84f, 11.86f } },     // 10 upper centre
        { { 14.41f, 14.81f, 14.85f, 14.81f, 15.06f, 16.17f, 14.55f, 18.97f, 13.35f, 18.97f, 13.85f, 16.04f } },// 11 lower centre
        { { 15.66f, 13.26f, 16.11f, 13.26f, 17.65f, 11.1f, 18.06f, 9.12f, 17.85f, 9.12f, 16.02f, 12.11f } },   // 12 upper right diagonal
        { { 13.2f, 14.82f, 13.86f, 14.82f, 13.56f, 16.06f, 11.44f, 18.96f, 10.94f, 18.96f, 11.23f, 17.48f } }, // 13 lower left diagonal
        { { 13.68f, 13.24f, 14.16f, 13.24f, 14.16f, 11.99f, 12.9f, 9.17f, 12.61f, 9.17f, 12.45f, 10.11f } },   // 14 upper left diagonal
        { { 16.28f, 18.99f, 16.05f, 18.99f, 15.18f, 16.18f, 15.18f, 14.8f, 15.74f, 14.8f, 16.56f, 17.46f } },  // 15 lower right diagonal
    };

    constexpr float dotX = 18.961f, dotY = 19.622f, dotRadius = 0.737f;

    // Indexed by digit; the entries are positions in segments, so reordering that table changes
    // the digits. A 1 runs down the centre (10, 11) from half a top bar to a full bottom bar.
    const std::vector<int> litSegments[10] {
        { 0, 1, 2, 3, 4, 5, 6, 7 },
        { 0, 10, 11, 4, 5 },
        { 0, 1, 2, 9, 8, 6, 5, 4 },
        { 0, 1, 2, 9, 3, 4, 5 },
        { 7, 8, 9, 2, 3 },
        { 1, 0, 7, 8, 9, 3, 4, 5 },
        { 1, 0, 7, 6, 5, 4, 3, 9, 8 },
        { 0, 1, 2, 3 },
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
        { 0, 1, 2, 3, 4, 5, 7, 8, 9 },
    };

    void addSegment (juce::Path& path, int index, float dx)
    {
        const auto& xy = segments[index].xy;
        auto it = xy.begin();
        path.startNewSubPath (*it + dx, *(it + 1));

        for (it += 2; it != xy.end(); it += 2)
            path.lineTo (*it + dx, *(it + 1));

        path.closeSubPath();
    }

    void addCell (juce::Path& path, float dx)
    {
        for (int i = 0; i < 16; ++i)
            addSegment (path, i, dx);

        path.addEllipse (dotX - dotRadius + dx, dotY - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
    }
}

std::vector<int> SnapshotNumber::segmentsOf (int digit)
{
    // Clamped, so 12 gives the segments of 9 and a negative digit those of 0.
    return litSegments[juce::jlimit (0, 9, digit)];
}

SnapshotNumber::SnapshotNumber (int n)
    : juce::Button ("SnapButton_" + juce::String (n)), number (n)
{
    setComponentID (getName());
    setClickingTogglesState (true);
    setRadioGroupId (radioGroup, juce::dontSendNotification);

    juce::Path oneCell;
    addCell (oneCell, 0.0f);
    // Segment 6 starts at x = 9.3 and the dot ends at 18.961 + 0.737 = 19.698, so a cell is about
    // 10.4 wide and the second begins where the first one's dot ends.
    const auto cellWidth = oneCell.getBounds().getWidth();

    unlitPath = oneCell;
    addCell (unlitPath, cellWidth);

    // 1 to 9 show a leading zero.
    for (auto s : segmentsOf ((number / 10) % 10))
        addSegment (litPath, s, 0.0f);

    // For 27 the tens gave 2 and this gives 7. The dots are not added, so they keep the unlit
    // colour.
    for (auto s : segmentsOf (number % 10))
        addSegment (litPath, s, cellWidth);
}

void SnapshotNumber::setFaceBounds (juce::Rectangle<float> bounds)
{
    faceBounds = bounds;
    layOutDigits();
    // The digits can move while the component keeps its size, which would not repaint it.
    repaint();
}

void SnapshotNumber::resized()
{
    layOutDigits();
}

void SnapshotNumber::layOutDigits()
{
    const auto digits = unlitPath.getBounds();

    if (faceBounds.isEmpty() || digits.getHeight() <= 0.0f)
    {
        digitTransform = {};
        return;
    }

    // The height alone sets the scale: a plate 30 high gives 23 / 12.69, about 1.81. Scaling is
    // about the origin and shifts the digits' centre too, so the offset is taken from the scaled
    // centre.
    const auto s = 0.76666665f * faceBounds.getHeight() / digits.getHeight();
    const auto centre = digits.getCentre() * s;
    digitTransform = juce::AffineTransform::scale (s).translated (faceBounds.getCentreX() - centre.x,
                                                                  faceBounds.getCentreY() - centre.y);
}

void SnapshotNumber::paintButton (juce::Graphics& g, bool, bool)
{
    if (faceBounds.isEmpty())
        return;

    const auto c = faceBounds.getWidth() / 10.0f;
    innerShadow.radius = (int) c;
    innerShadow.offset = { 0, (int) (faceBounds.getHeight() * 0.0666666f) };

    juce::Path plate;
    plate.addRoundedRectangle (faceBounds, c);
    g.setColour (faceColour);
    g.fillPath (plate);

    // 95% of the way to the plate colour, so unlit segments barely show; the lit ones are filled
    // over them.
    g.setColour (ledColour.interpolatedWith (faceColour, 0.95f));
    g.fillPath (unlitPath, digitTransform);

    // While off, the number keeps its hue but drops from about 0.95 brightness to 0.4.
    g.setColour (getToggleState() ? ledColour
                                  : juce::Colour (ledColour.getHue(), ledColour.getSaturation(), 0.4f, ledColour.getFloatAlpha()));
    g.fillPath (litPath, digitTransform);

    innerShadow.drawInnerShadow (g, plate);
}
