/*
 * Lays out 32 buttons in two rows of 16 and reports clicks by index from 0. Selecting a button
 * from code sends no notification, so it does not come back as a click. The enter and exit
 * handlers check where the pointer really is and compare that with hovering, so onHover is told
 * only of changes for the strip as a whole.
 */
#include "widgets/KvSnapshots.h"
#include "widgets/KvPixelAlignedCache.h"

//==============================================================================
KvSnapshots::KvSnapshots()
{
    // Redrawn only when a button changes; the editor's frames copy the picture.
    setOpaque (true);
    KvPixelAlignedCache::attachTo (*this);

    for (int i = 0; i < 32; ++i)
    {
        auto& button = buttons[(size_t) i];
        button = std::make_unique<SnapshotNumber> (i + 1);
        addAndMakeVisible (*button);

        juce::Component::SafePointer<SnapshotNumber> safe (button.get());
        button->onClick = [this, safe, i]
        {
            // Only a click that leaves the button on is reported; one that turns it off is
            // dropped.
            if (onSnapshotClicked && safe != nullptr && safe->getToggleState())
                onSnapshotClicked (i);
        };
    }
}

void KvSnapshots::selectSnapshotButton (int n)
{
    getButton (n).setToggleState (true, juce::dontSendNotification);
}

bool KvSnapshots::isPointerOverStrip() const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        // A mouse counts by position alone, a touch only while it is dragging.
        if ((under == this || isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
            return true;
    }

    return false;
}

void KvSnapshots::mouseEnter (const juce::MouseEvent&)
{
    if (hovering || ! isPointerOverStrip())
        return;

    hovering = true;

    if (onHover)
        onHover (true);
}

void KvSnapshots::mouseExit (const juce::MouseEvent&)
{
    // Moving between the buttons does not end the hover.
    if (! hovering || isPointerOverStrip())
        return;

    hovering = false;

    if (onHover)
        onHover (false);
}

void KvSnapshots::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void KvSnapshots::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();

    if (W <= 0.0f || H <= 0.0f)
        return;

    // The content is 97 x 9 units, fitted and centred.
    const float e = H / W >= 9.0f / 97.0f ? W / 97.0f : H / 9.0f;
    // At 970 x 100, e is 10: cells are 60 x 40 from (5, 10), and 50 x 30 plates start at (10, 15).
    // Cells are cut to whole pixels while plates keep the fractional pitch, so each face is placed
    // relative to its own button.
    const int bw = (int) (6.0f * e), bh = (int) (4.0f * e);
    const int x0 = (getWidth() - 16 * bw) / 2, y0 = (getHeight() - 2 * bh) / 2;
    const float plateX = (W - 95.0f * e) / 2.0f, plateY = (H - 7.0f * e) / 2.0f;

    for (int i = 0; i < 16; ++i)
    {
        for (int row = 0; row < 2; ++row)
        {
            auto& button = *buttons[(size_t) (i + 16 * row)];
            button.setBounds (x0 + i * bw, y0 + row * bh, bw, bh);

            const juce::Rectangle<float> plate (plateX + (float) i * 6.0f * e, plateY + (float) row * 4.0f * e, 5.0f * e, 3.0f * e);
            button.setFaceBounds (plate - button.getPosition().toFloat());
        }
    }

    repaint();
}
