#include "widgets/KvSnapshots.h"

SnapshotNumber::SnapshotNumber (int n)
    : juce::Button ("SnapButton_" + juce::String (n)), number (n)
{
    setClickingTogglesState (true);
    setRadioGroupId (radioGroup, juce::dontSendNotification);
}

void SnapshotNumber::setFaceBounds (juce::Rectangle<float> bounds)
{
    faceBounds = bounds;
    repaint();
}

void SnapshotNumber::paintButton (juce::Graphics& g, bool, bool)
{
    const auto face = faceBounds.isEmpty() ? getLocalBounds().toFloat() : faceBounds;
    const auto led = juce::Colour (0xfff32426);

    g.setColour (juce::Colour (0xff111111));
    g.fillRoundedRectangle (face, face.getWidth() / 10.0f);
    g.setColour (getToggleState() ? led : juce::Colour (led.getHue(), led.getSaturation(), 0.4f, led.getFloatAlpha()));
    g.setFont (face.getHeight() * 0.7f);
    g.drawText (juce::String (number).paddedLeft ('0', 2), face, juce::Justification::centred, false);
}

//==============================================================================
KvSnapshots::KvSnapshots()
{
    for (int i = 0; i < 32; ++i)
    {
        auto& button = buttons[(size_t) i];
        button = std::make_unique<SnapshotNumber> (i + 1);
        addAndMakeVisible (*button);

        juce::Component::SafePointer<SnapshotNumber> safe (button.get());
        button->onClick = [this, safe, i]
        {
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
